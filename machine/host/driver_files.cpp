// The driver's own files, read from its home directory on the host.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "machine/machine.h"

namespace machine {

dos::FileRead readDriverFile(const std::string& name, std::size_t maxBytes) {
    dos::FileRead result;
    const std::string path = pc().settings().home + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        result.error = path + ": " + std::strerror(errno);
        return result;
    }
    result.bytes.resize(maxBytes + 1);
    const std::size_t got = std::fread(result.bytes.data(), 1, result.bytes.size(), file);
    const bool readError = std::ferror(file) != 0;
    std::fclose(file);
    if (readError) {
        result.error = path + ": read error";
        result.bytes.clear();
        return result;
    }
    if (got > maxBytes) {
        result.error = path + ": larger than " + std::to_string(maxBytes) + " bytes";
        result.bytes.clear();
        return result;
    }
    result.bytes.resize(got);
    result.ok = true;
    return result;
}

}  // namespace machine
