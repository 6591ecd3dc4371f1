// The driver's own files, read from its home directory on the host.
#include "machine/host/driver_files.h"

#include "machine/host/host_file.h"

namespace machine {

Result<std::vector<std::uint8_t>> readDriverFile(const std::string& home, const std::string& name,
                                                 std::size_t maxBytes) {
    const std::string path = home + "/" + name;
    auto bytes = readRegularFile(path, maxBytes);
    if (!bytes) return Failure{path + ": " + bytes.error()};
    return bytes;
}

}  // namespace machine
