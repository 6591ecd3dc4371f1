// The driver's own files, read from its home directory on the host.
#include "machine/host/driver_files.h"

#include "machine/host/host_file.h"

namespace machine {

Result<std::vector<std::uint8_t>> readDriverFile(const std::string& home,
                                                 const std::vector<std::string>& searched,
                                                 const std::string& name, std::size_t maxBytes) {
    const std::string path = home + "/" + name;
    auto bytes = readRegularFile(path, maxBytes);
    if (bytes) return bytes;
    std::string reason = path + ": " + bytes.error();
    // Found in none of the places a program looks in by itself: name them
    // all, and the setting that names another.
    if (searched.size() > 1) {
        reason += " (looked for in";
        for (std::size_t i = 0; i < searched.size(); ++i) reason += (i ? ", " : " ") + searched[i];
        reason += "; KVIS_HOME names another directory)";
    }
    return Failure{reason};
}

}  // namespace machine
