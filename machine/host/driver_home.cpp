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

std::string chooseHome(const HomePlaces& places,
                       const std::function<bool(const fs::path&)>& holdsDriverFiles) {
    if (!places.programHome.empty() && holdsDriverFiles(places.programHome)) return places.programHome;
    // Beside the program before the build tree: an installed copy is used
    // with its own files even when it was installed under the build tree,
    // and a program of the build tree has no share/kvis beside it.
    if (!places.executable.empty()) {
        const fs::path beside = (places.executable.parent_path() / places.binToData).lexically_normal();
        if (holdsDriverFiles(beside)) return beside.string();
    }
    if (isInside(places.executable, places.buildTree)) return places.buildData.string();
    return places.installedData.string();
}

std::string defaultHome(const std::string& programHome) {
    const HomePlaces places{programHome,         runningExecutable(),  KVIS_BUILD_TREE_DIR,
                            KVIS_BUILD_DATA_DIR, KVIS_BIN_TO_DATA_DIR, KVIS_INSTALLED_DATA_DIR};
    return chooseHome(places, [](const fs::path& dir) {
        std::error_code ec;
        return fs::is_regular_file(dir / "Cursor.f16", ec);
    });
}

}  // namespace machine
