// gzip files through zlib's gzFile interface.
#include <zlib.h>

#include "machine/host/compressed_file.h"

namespace machine {

Result<std::vector<std::uint8_t>> readGzipFile(const std::string& path, std::size_t maxBytes) {
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file) return Failure{"cannot open"};
    std::vector<std::uint8_t> bytes(maxBytes + 1);
    const int got = gzread(file, bytes.data(), static_cast<unsigned>(bytes.size()));
    gzclose(file);
    if (got < 0) return Failure{"not a readable gzip file"};
    if (static_cast<std::size_t>(got) > maxBytes)
        return Failure{"larger than " + std::to_string(maxBytes) + " bytes"};
    bytes.resize(static_cast<std::size_t>(got));
    return bytes;
}

}  // namespace machine
