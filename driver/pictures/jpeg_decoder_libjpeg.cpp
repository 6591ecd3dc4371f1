// JPEG decoding with libjpeg. libjpeg reports a fatal error by calling back
// and expects the callback not to return: it jumps back (longjmp) into
// `decodeInto`, whose own locals are plain C structures set up before the
// jump point and which writes every C++ result through a pointer to the
// caller's object, so that the jump skips no C++ destructor.
#include "driver/pictures/jpeg_decoder.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include <csetjmp>
#include <cstddef>
#include <cstdio>

namespace driver::images {
namespace {

struct ErrorHandler {
    jpeg_error_mgr library;  // first: libjpeg's pointer to it is a pointer to this
    std::jmp_buf jump;
    char firstWarning[JMSG_LENGTH_MAX];
};

ErrorHandler& handlerOf(j_common_ptr info) {
    return *reinterpret_cast<ErrorHandler*>(info->err);
}

[[noreturn]] void onFatalError(j_common_ptr info) {
    std::longjmp(handlerOf(info).jump, 1);
}

// libjpeg shows only the first warning; it is kept instead of printed.
void onWarning(j_common_ptr info) {
    info->err->format_message(info, handlerOf(info).firstWarning);
}

struct Decoded {
    Picture picture;
    std::vector<JSAMPLE> row;
    std::string reason;  // empty when the picture is whole
};

std::string lastMessage(j_common_ptr info) {
    char text[JMSG_LENGTH_MAX] = {};
    info->err->format_message(info, text);
    return text;
}

void readRows(jpeg_decompress_struct& info, Decoded* out) {
    const std::size_t width = info.output_width;
    Picture& picture = out->picture;
    picture.width = static_cast<int>(info.output_width);
    picture.height = static_cast<int>(info.output_height);
    picture.argb.assign(width * info.output_height, 0);
    out->row.assign(width * 3, 0);
    while (info.output_scanline < info.output_height) {
        std::uint32_t* dst = picture.argb.data() + width * info.output_scanline;
        JSAMPROW rows[1] = {out->row.data()};
        if (jpeg_read_scanlines(&info, rows, 1) != 1) break;
        const JSAMPLE* src = out->row.data();
        for (std::size_t x = 0; x < width; ++x, src += 3) {
            dst[x] = 0xFF000000u | (std::uint32_t{src[0]} << 16) | (std::uint32_t{src[1]} << 8) | src[2];
        }
    }
}

// Checked apart from `decodeInto`, so that no C++ object is alive there
// while libjpeg may jump.
bool sizeAllowed(const jpeg_decompress_struct& info, const PictureLimits& limits, Decoded* out) {
    const machine::Result<void> size = checkPictureSize(info.image_width, info.image_height, limits);
    if (!size) out->reason = size.error();
    return size.ok();
}

void decodeInto(Bytes file, const PictureLimits& limits, Decoded* out) {
    jpeg_decompress_struct info;
    ErrorHandler errors;
    errors.firstWarning[0] = '\0';
    info.err = jpeg_std_error(&errors.library);
    errors.library.error_exit = onFatalError;
    errors.library.output_message = onWarning;
    jpeg_create_decompress(&info);
    if (setjmp(errors.jump)) {
        out->reason = "bad JPEG: " + lastMessage(reinterpret_cast<j_common_ptr>(&info));
        jpeg_destroy_decompress(&info);
        return;
    }
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    if (sizeAllowed(info, limits, out)) {
        info.out_color_space = JCS_RGB;
        jpeg_start_decompress(&info);
        readRows(info, out);
        jpeg_finish_decompress(&info);
        if (errors.library.num_warnings > 0) out->reason = std::string("bad JPEG: ") + errors.firstWarning;
    }
    jpeg_destroy_decompress(&info);
}

}  // namespace

machine::Result<Picture> decodeJpeg(Bytes file, const PictureLimits& limits) {
    if (!isJpeg(file)) return machine::Failure{"not a JPEG picture"};
    Decoded decoded;
    decodeInto(file, limits, &decoded);
    if (!decoded.reason.empty()) return machine::Failure{decoded.reason};
    return std::move(decoded.picture);
}

}  // namespace driver::images
