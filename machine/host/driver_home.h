// Where the driver's own files (Cursor.f16) are looked for when KVIS_HOME is
// not set. A program may run from the build tree, from an installed copy
// (bin/ beside share/kvis/, wherever the prefix was moved), or be a program
// of one's own built against an installed kit, which names the kit's data
// directory at start. The choice is a pure function of those places, so that
// it can be checked without moving binaries around.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace machine {

struct HomePlaces {
    std::string programHome;              // the kit a program was built against; may be empty
    std::filesystem::path executable;     // the running program; may be empty when unknown
    std::filesystem::path buildTree;      // the build tree the machine library was built in
    std::filesystem::path buildData;      // the source tree's data/
    std::filesystem::path binToData;      // from an installed bin/ to its data directory
    std::filesystem::path installedData;  // the data directory of the configured prefix
};

struct HomeChoice {
    std::string home;                   // where the driver reads its files
    std::vector<std::string> searched;  // every place looked in, in order
};

// The first of: the data directory installed beside the executable when it
// holds the driver's files (a program installed with its own copy, or the
// kit's programs in a moved prefix); programHome when it holds them; buildData
// for an executable inside buildTree; installedData. When none holds them,
// the home is the first place a program of its kind would have had them
// (programHome, else installedData), and `searched` names every place, so
// that the failure can say where the files were expected.
HomeChoice chooseHome(const HomePlaces& places,
                      const std::function<bool(const std::filesystem::path&)>& holdsDriverFiles);

}  // namespace machine
