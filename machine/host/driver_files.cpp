// The driver's own files, read from its home directory on the host.
#include "machine/host/host_file.h"
#include "machine/machine.h"

namespace machine {

Result<std::vector<std::uint8_t>> readDriverFile(const std::string& name, std::size_t maxBytes) {
    const std::string path = pc().settings().home + "/" + name;
    auto bytes = readRegularFile(path, maxBytes);
    if (!bytes) return Failure{path + ": " + bytes.error()};
    return bytes;
}

}  // namespace machine
