// gzip files in the browser build, which has no zlib: the file is read whole
// and its deflate stream inflated by stb_image's decoder. The gzip header is
// skipped by hand (RFC 1952: fixed 10 bytes, then the optional fields that
// its flags announce).
#include <stb/stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "machine/host/compressed_file.h"

namespace machine {

namespace {

// Where the deflate stream starts, or 0 when the bytes are no gzip member.
std::size_t deflateStart(const std::vector<std::uint8_t>& file) {
    if (file.size() < 18 || file[0] != 0x1F || file[1] != 0x8B || file[2] != 8) return 0;
    const std::uint8_t flags = file[3];
    std::size_t at = 10;
    if (flags & 0x04) {  // FEXTRA: a length, then that many bytes
        if (at + 2 > file.size()) return 0;
        at += 2 + (file[at] | (file[at + 1] << 8));
    }
    for (std::uint8_t nameOrComment : {std::uint8_t{0x08}, std::uint8_t{0x10}}) {
        if (!(flags & nameOrComment)) continue;
        while (at < file.size() && file[at] != 0) ++at;
        ++at;
    }
    if (flags & 0x02) at += 2;  // FHCRC
    return at < file.size() ? at : 0;
}

}  // namespace

Result<std::vector<std::uint8_t>> readGzipFile(const std::string& path, std::size_t maxBytes) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return Failure{"cannot open"};
    std::vector<std::uint8_t> compressed;
    std::uint8_t chunk[4096];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        compressed.insert(compressed.end(), chunk, chunk + got);
    std::fclose(file);
    const std::size_t start = deflateStart(compressed);
    if (start == 0) return Failure{"not a gzip file"};
    int length = 0;
    char* inflated =
        stbi_zlib_decode_noheader_malloc(reinterpret_cast<const char*>(compressed.data() + start),
                                         static_cast<int>(compressed.size() - start), &length);
    if (!inflated) return Failure{"not a readable gzip file"};
    const auto size = static_cast<std::size_t>(length);
    std::vector<std::uint8_t> bytes;
    if (size <= maxBytes) bytes.assign(inflated, inflated + size);
    std::free(inflated);
    if (size > maxBytes) return Failure{"larger than " + std::to_string(maxBytes) + " bytes"};
    return bytes;
}

}  // namespace machine
