/*
 * Turns a DOS path into a decoded picture or a reported failure. The bytes read go to a decoder
 * picked by their signature, and each way of failing ends in one helper, which prints the
 * diagnostic line and builds the result. Callers therefore get the problem and reason back with
 * the line already printed.
 */
#include "driver/pictures/picture_file_reader.h"

#include "driver/pictures/bmp_decoder.h"
#include "driver/pictures/ico_decoder.h"
#include "driver/pictures/png_decoder.h"
#include "machine/machine.h"

namespace driver {

namespace {

machine::Result<images::Picture> decodeAny(images::Bytes bytes, int iconSize) {
    // Without this an empty file would still fail below, but with a less telling reason.
    if (bytes.empty()) return machine::Failure{"empty file"};
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return images::decodeBmp(bytes);
    if (images::isPng(bytes)) return images::decodePng(bytes);
    // Icon and cursor directories: reserved word 0, type 1 or 2.
    if (bytes.size() >= 4 && bytes[0] == 0 && bytes[1] == 0 && (bytes[2] == 1 || bytes[2] == 2) &&
        bytes[3] == 0)
        return images::decodeIco(bytes, iconSize);
    return machine::Failure{"not a bitmap, icon or PNG file"};
}

// The name as the program gave it, with anything unprintable shown as '?',
// so that the line stays one readable line.
std::string printable(const char* name) {
    std::string shown;
    // Bytes from 0x80 up pass through, since the caller converts them from code page 850. The cap
    // of 200 counts bytes before that conversion.
    for (const char* p = name; *p && shown.size() < 200; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        shown += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
    }
    return shown;
}

// dosPath must not be null; an empty one is shown as "picture file".
PictureFile failed(const char* dosPath, PictureFileProblem problem, std::string reason) {
    const std::string name =
        *dosPath ? machine::cp850ToUtf8(printable(dosPath)) : std::string("picture file");
    machine::diagnostic(name + ": " + reason);
    PictureFile file;
    file.problem = problem;
    file.reason = std::move(reason);
    return file;
}

}  // namespace

PictureFile readPictureFile(machine::Dos& dos, const char* dosPath, int iconSize) {
    // A null path is replaced by "" because the helper dereferences it.
    if (!dosPath || !*dosPath) return failed("", PictureFileProblem::Unreadable, "no file name given");
    auto read = dos.readFile(dosPath, kMaxPictureFileBytes);
    if (!read)
        return failed(dosPath, PictureFileProblem::Unreadable,
                      read.error().empty() ? "cannot read" : read.error());
    machine::Result<images::Picture> decoded = decodeAny(*read, iconSize);
    if (!decoded.ok()) return failed(dosPath, PictureFileProblem::NotAPicture, decoded.error());
    PictureFile file;
    file.picture = std::move(decoded).value();
    return file;
}

}  // namespace driver
