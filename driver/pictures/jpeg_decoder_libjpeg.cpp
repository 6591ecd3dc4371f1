// JPEG decoding with libjpeg. libjpeg reports a fatal error by calling back
// and expects the callback not to return: it jumps back (longjmp) into
// `decodeInto`, whose own locals are plain C structures set up before the
// jump point and which writes every C++ result through a pointer to the
// caller's object, so that the jump skips no C++ destructor.
//
// The work is bounded by the picture's size: a progressive JPEG can hold any
// number of scans, each costing a pass over the whole picture, so decoding
// stops at the first scan that libjpeg finds inconsistent (its warning) and
// at a number of scans no encoder writes, from a progress monitor that
// libjpeg calls as it reads.
#include "driver/pictures/jpeg_decoder.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include <csetjmp>
#include <cstddef>
#include <cstdio>

namespace driver::images {
namespace {

// More scans than any encoder writes (a progressive picture of three
// components takes about ten); a scan costs a pass over the whole picture.
constexpr int kMostScans = 64;

struct ErrorHandler {
    jpeg_error_mgr library;  // first: libjpeg's pointer to it is a pointer to this
    std::jmp_buf jump;
    char firstWarning[JMSG_LENGTH_MAX];
    // Why the progress monitor stopped the decoding, with the scan it was
    // in (how much work was done); empty when it did not.
    char stopped[JMSG_LENGTH_MAX + 32];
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

// Called as libjpeg reads: a picture with a warning is refused anyway, so
// it is refused now, before the scans after it cost their passes.
void onProgress(j_common_ptr info) {
    if (!info->is_decompressor) return;
    ErrorHandler& errors = handlerOf(info);
    const int scan = reinterpret_cast<j_decompress_ptr>(info)->input_scan_number;
    if (errors.library.num_warnings > 0) {
        std::snprintf(errors.stopped, sizeof errors.stopped, "%s (scan %d)", errors.firstWarning, scan);
        std::longjmp(errors.jump, 1);
    }
    if (scan > kMostScans) {
        std::snprintf(errors.stopped, sizeof errors.stopped, "more than %d scans", kMostScans);
        std::longjmp(errors.jump, 1);
    }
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
    errors.stopped[0] = '\0';
    info.err = jpeg_std_error(&errors.library);
    errors.library.error_exit = onFatalError;
    errors.library.output_message = onWarning;
    jpeg_create_decompress(&info);
    jpeg_progress_mgr progress{};
    progress.progress_monitor = onProgress;
    info.progress = &progress;
    if (setjmp(errors.jump)) {
        out->reason = std::string("bad JPEG: ") + (errors.stopped[0] != '\0'
                                                       ? std::string(errors.stopped)
                                                       : lastMessage(reinterpret_cast<j_common_ptr>(&info)));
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
