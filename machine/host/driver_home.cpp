// Finding the driver's own directory for a program started without KVIS_HOME.
#include "machine/host/driver_home.h"

#include <system_error>

#include "machine/host/settings.h"

#ifndef KVIS_INSTALLED_DATA_DIR
#define KVIS_INSTALLED_DATA_DIR "/usr/local/share/kvis"
#endif
#ifndef KVIS_BUILD_DATA_DIR
#define KVIS_BUILD_DATA_DIR "data"
#endif
#ifndef KVIS_BUILD_TREE_DIR
#define KVIS_BUILD_TREE_DIR ""
#endif
#ifndef KVIS_BIN_TO_DATA_DIR
#define KVIS_BIN_TO_DATA_DIR "../share/kvis"
#endif

namespace machine {

namespace fs = std::filesystem;

namespace {

bool isInside(const fs::path& file, const fs::path& directory) {
    if (file.empty() || directory.empty()) return false;
    std::error_code ec;
    const fs::path dir = fs::weakly_canonical(directory, ec);
    if (ec) return false;
    const fs::path relative = fs::weakly_canonical(file, ec).lexically_relative(dir);
    return !ec && !relative.empty() && *relative.begin() != "..";
}

fs::path runningExecutable() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path{} : self;
}

}  // namespace

HomeChoice chooseHome(const HomePlaces& places,
                      const std::function<bool(const fs::path&)>& holdsDriverFiles) {
    HomeChoice choice;
    auto holds = [&](const fs::path& dir) {
        choice.searched.push_back(dir.string());
        if (!holdsDriverFiles(dir)) return false;
        choice.home = dir.string();
        return true;
    };
    // Beside the program first: an installed copy is used with its own files
    // even when it was built against a kit elsewhere or installed under the
    // build tree, and a program of the build tree has no share/kvis beside it.
    if (!places.executable.empty() &&
        holds((places.executable.parent_path() / places.binToData).lexically_normal()))
        return choice;
    if (!places.programHome.empty() && holds(places.programHome)) return choice;
    const bool inBuildTree = isInside(places.executable, places.buildTree);
    if (holds(inBuildTree ? places.buildData : places.installedData)) return choice;
    if (inBuildTree)
        choice.home = places.buildData.string();
    else if (!places.programHome.empty())
        choice.home = places.programHome;
    else
        choice.home = places.installedData.string();
    return choice;
}

HomeChoice defaultHome(const std::string& programHome) {
    const HomePlaces places{programHome,         runningExecutable(),  KVIS_BUILD_TREE_DIR,
                            KVIS_BUILD_DATA_DIR, KVIS_BIN_TO_DATA_DIR, KVIS_INSTALLED_DATA_DIR};
    return chooseHome(places, [](const fs::path& dir) {
        std::error_code ec;
        return fs::is_regular_file(dir / "Cursor.f16", ec);
    });
}

}  // namespace machine
