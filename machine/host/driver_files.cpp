// The driver's own files, read from its home directory on the host.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "machine/machine.h"

namespace machine {

Result<std::vector<std::uint8_t>> readDriverFile(const std::string& name, std::size_t maxBytes) {
    const std::string path = pc().settings().home + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return Failure{path + ": " + std::strerror(errno)};
    std::vector<std::uint8_t> bytes(maxBytes + 1);
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    const bool readError = std::ferror(file) != 0;
    std::fclose(file);
    if (readError) return Failure{path + ": read error"};
    if (got > maxBytes) return Failure{path + ": larger than " + std::to_string(maxBytes) + " bytes"};
    bytes.resize(got);
    return bytes;
}

}  // namespace machine
