/*
 * Checks a program image, finds room for it in the memory arena and writes it there ready to run.
 * The image is checked first, with a dry run over its relocations; then the environment block is
 * allocated, then the program's block, and bytes are written only once both exist, so a failure
 * has at most the environment block to give back. The program's block starts with the PSP, which
 * is cleared and filled before the terminate address and the two FCBs go in. An overlay passes the
 * same header checks but gets no PSP and no block: it goes where the caller says.
 */
#include "machine/dos/dos_loader.h"

#include <algorithm>
#include <cstring>

#include "machine/dos/dos_guest_memory.h"
#include "machine/dos/dos_short_names.h"

namespace machine::dos {

namespace {

constexpr std::uint16_t kPspParagraphs = 0x10;
constexpr std::size_t kMaxComImage = 0xFF00;  // 64 KiB less the PSP
constexpr std::size_t kMaxEnvironment = 0x8000;
constexpr std::size_t kMaxTail = 126;
constexpr std::uint16_t kComStackParagraphs = 0x1000;  // a .COM program's 64 KiB
// The 256 bytes a .COM program must have beyond its PSP and image, so that its stack does not
// start inside the code.
constexpr std::uint16_t kComMinimumStackParagraphs = 0x10;

// The fields of an MZ header that the loader uses.
struct ExeHeader {
    // headerOf fills these by position, so the order here must match its list; note that ss comes
    // before sp, but ip before cs.
    std::uint16_t lastPageBytes, pages, relocations, headerParagraphs, minAlloc, maxAlloc, ss, sp, ip, cs,
        relocationTable;
};
constexpr std::size_t kExeHeaderBytes = 0x1C;

// Little-endian, as the header stores its words. The index is not checked: the caller makes sure
// that `at` + 1 lies inside `bytes`.
std::uint16_t word(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

// The contents decide, not the extension in the DOS path: a file named .COM that starts with
// either signature is loaded as an .EXE.
bool isExe(const std::vector<std::uint8_t>& image) {
    return image.size() >= 2 &&
           ((image[0] == 'M' && image[1] == 'Z') || (image[0] == 'Z' && image[1] == 'M'));
}

// Needs at least kExeHeaderBytes bytes. The word at 18 is passed over, as the loader has no use
// for it.
ExeHeader headerOf(const std::vector<std::uint8_t>& image) {
    return {word(image, 2),  word(image, 4),  word(image, 6),  word(image, 8),
            word(image, 10), word(image, 12), word(image, 14), word(image, 16),
            word(image, 20), word(image, 22), word(image, 24)};
}

// The load module: the bytes after the header, as far as the header's page
// count says the file goes.
struct Module {
    std::size_t start = 0;
    std::size_t size = 0;
};

// For example, 3 pages with 100 bytes in the last give a file size of 1536 - 412 = 1124; a header
// of 32 paragraphs takes 512 of them, so the module starts at 512 and has 612 bytes. Bytes of the
// file beyond 1124 are not loaded.
Result<Module> moduleOf(const std::vector<std::uint8_t>& image, const ExeHeader& h) {
    if (image.size() < kExeHeaderBytes) return Failure{"truncated executable header"};
    if (h.pages == 0 || h.lastPageBytes >= 512) return Failure{"invalid executable header"};
    // A last page count of 0 means that the last page is full, not empty.
    const std::size_t fileSize =
        static_cast<std::size_t>(h.pages) * 512 - (h.lastPageBytes == 0 ? 0 : 512 - h.lastPageBytes);
    const std::size_t headerSize = static_cast<std::size_t>(h.headerParagraphs) * 16;
    if (headerSize < kExeHeaderBytes || headerSize > fileSize) return Failure{"invalid executable header"};
    if (image.size() < headerSize) return Failure{"truncated executable header"};
    // relocate reads the table without checking the image's bounds; this test, after the one that
    // the whole header is present, is what keeps those reads inside the file.
    if (static_cast<std::size_t>(h.relocationTable) + static_cast<std::size_t>(h.relocations) * 4 >
        headerSize)
        return Failure{"invalid executable header"};
    if (image.size() < fileSize) return Failure{"truncated executable image"};
    return Module{headerSize, fileSize - headerSize};
}

// Applies the relocation table to the module as loaded at `base`.
Result<void> relocate(Memory& memory, const std::vector<std::uint8_t>& image, const ExeHeader& h,
                      const Module& module, std::uint16_t base, bool apply) {
    // With `apply` false this only checks the entries and writes nothing, so callers can refuse a
    // bad table before they touch memory.
    for (std::size_t i = 0; i < h.relocations; ++i) {
        const std::size_t entry = h.relocationTable + i * 4;
        const std::uint16_t offset = word(image, entry);
        const std::uint16_t segment = word(image, entry + 2);
        // The entry's address counted from the start of the module: segment 10h, offset 4 is byte
        // 260, so the module must have at least 262 bytes to hold the word.
        const std::size_t at = static_cast<std::size_t>(segment) * 16 + offset;
        if (at + 2 > module.size) return Failure{"relocation outside the image"};
        if (!apply) continue;
        const auto target = static_cast<std::uint16_t>(base + segment);
        // The word holds a segment counted from the module's start; adding the base makes it a
        // real one, e.g. 0012h loaded at 0B10h becomes 0B22h.
        memory.write16(target, offset, static_cast<std::uint16_t>(memory.read16(target, offset) + base));
    }
    return {};
}

// Rounds up, so 16 bytes take 1 paragraph and 17 take 2. Larger sizes stop at FFFFh instead of
// wrapping to a small number, and the loader's size test then refuses them.
std::uint16_t paragraphsOf(std::size_t bytes) {
    return static_cast<std::uint16_t>(std::min<std::size_t>((bytes + 15) / 16, 0xFFFF));
}

// An FCB's name from the command tail, as DOS's parse (29h) fills it: the
// drive byte (0 = default), the name and extension in 11 blanks-padded
// characters, '*' as question marks. Returns where the parse stopped and
// whether the drive is valid.
std::size_t parseFcb(Memory& memory, std::uint16_t psp, std::uint16_t at, const std::string& tail,
                     std::size_t from, const LoadContext& context, bool& validDrive) {
    std::uint8_t fcb[12];
    std::memset(fcb, ' ', sizeof fcb);
    fcb[0] = 0;
    validDrive = true;
    std::size_t i = from;
    auto separator = [](char c) {
        return c == ' ' || c == '\t' || c == ',' || c == ';' || c == '=' || c == '+';
    };
    while (i < tail.size() && separator(tail[i])) ++i;
    if (i + 1 < tail.size() && tail[i + 1] == ':' && std::isalpha(static_cast<unsigned char>(tail[i]))) {
        fcb[0] = static_cast<std::uint8_t>(std::toupper(static_cast<unsigned char>(tail[i])) - 'A' + 1);
        // Only a drive that is named gets checked, and without a `driveExists` function it counts
        // as invalid. The default drive 0 stays valid.
        validDrive = context.driveExists && context.driveExists(fcb[0]);
        i += 2;
    }
    auto terminator = [&](char c) {
        return separator(c) || c == '.' || c == '/' || c == '\\' || c == '"' || c == '[' || c == ']' ||
               c == '<' || c == '>' || c == '|' || c == ':' || static_cast<unsigned char>(c) < 0x20;
    };
    // Characters beyond the field's length are passed over but still consumed, so that the parse
    // ends after the whole name: LONGFILENAME.TXT gives LONGFILE and TXT. A '*' fills the rest of
    // its field, so AB* becomes AB and six question marks.
    auto field = [&](std::size_t first, std::size_t length) {
        std::size_t n = 0;
        while (i < tail.size() && !terminator(tail[i])) {
            if (n < length) {
                if (tail[i] == '*') {
                    while (n < length) fcb[first + n++] = '?';
                } else {
                    fcb[first + n++] =
                        static_cast<std::uint8_t>(std::toupper(static_cast<unsigned char>(tail[i])));
                }
            }
            ++i;
        }
    };
    field(1, 8);
    if (i < tail.size() && tail[i] == '.') {
        ++i;
        field(9, 3);
    }
    writeBytes(memory, psp, at, fcb, sizeof fcb);
    // Clears the rest of the FCB's first 16 bytes; for the FCB at 5Ch that ends exactly where the
    // second one starts, at 6Ch.
    for (std::uint16_t k = 12; k < 16; ++k) memory.write8(psp, static_cast<std::uint16_t>(at + k), 0);
    return i;
}

// The environment block's bytes: the variables, an empty string, 1, the path.
std::vector<std::uint8_t> environmentBytes(const std::vector<std::string>& variables,
                                           const std::string& path) {
    std::vector<std::uint8_t> bytes;
    for (const std::string& v : variables) {
        // An empty variable would look like the end of the list and hide those after it.
        if (v.empty()) continue;
        bytes.insert(bytes.end(), v.begin(), v.end());
        bytes.push_back(0);
    }
    if (bytes.empty()) bytes.push_back(0);  // an empty environment is still ended by an empty string
    // Ends the list; the two bytes after it are the word 1, low byte first. With the one variable
    // A=1 the block reads A=1, 0, 0, 1, 0, then the path and its closing 0.
    bytes.push_back(0);
    bytes.push_back(1);
    bytes.push_back(0);
    bytes.insert(bytes.end(), path.begin(), path.end());
    bytes.push_back(0);
    return bytes;
}

// The name the arena shows for the program's blocks: its base name.
std::string blockName(const std::string& dosPath) {
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole string is
    // kept. C:\FILEPICK.COM gives FILEPICK.
    std::string name = dosPath.substr(dosPath.find_last_of("\\:/") + 1);
    name = name.substr(0, name.find('.'));
    return dos_names::upperCaseCp850(name.substr(0, 8));
}

}  // namespace

void writePsp(Memory& memory, std::uint16_t psp, std::uint16_t top, std::uint16_t parent,
              std::uint16_t environment, const std::string& commandTail) {
    // Clearing comes first, so whatever a caller sets in the PSP itself (terminate address, FCBs,
    // open handles) must be written after this function returns.
    for (std::uint16_t i = 0; i < 0x100; ++i) memory.write8(psp, i, 0);
    memory.write8(psp, 0x00, 0xCD);  // INT 20h
    memory.write8(psp, 0x01, 0x20);
    memory.write16(psp, kPspTopOfMemory, top);
    memory.write16(psp, kPspParent, parent);
    for (std::uint16_t i = 0; i < kPspHandleSlots; ++i)
        memory.write8(psp, static_cast<std::uint16_t>(kPspHandles + i), 0xFF);
    memory.write16(psp, kPspEnvironment, environment);
    memory.write16(psp, kPspHandleCount, kPspHandleSlots);
    // A far pointer, offset then segment, to the table inside this same PSP.
    memory.write16(psp, kPspHandlePointer, kPspHandles);
    memory.write16(psp, kPspHandlePointer + 2, psp);
    memory.write16(psp, 0x40, 0x0005);  // the DOS version programs read here: 5.0
    memory.write8(psp, 0x50, 0xCD);     // INT 21h, RETF: the far call into DOS
    memory.write8(psp, 0x51, 0x21);
    memory.write8(psp, 0x52, 0xCB);
    // With 126 characters the tail fills 81h to FEh and the carriage return lands on FFh, the
    // PSP's last byte; one more would write past it.
    const std::string tail = commandTail.substr(0, kMaxTail);
    memory.write8(psp, kPspTail, static_cast<std::uint8_t>(tail.size()));
    writeBytes(memory, psp, kPspTail + 1, reinterpret_cast<const std::uint8_t*>(tail.data()), tail.size());
    memory.write8(psp, static_cast<std::uint16_t>(kPspTail + 1 + tail.size()), 0x0D);
}

std::vector<std::string> readEnvironment(const Memory& memory, std::uint16_t segment) {
    std::vector<std::string> variables;
    std::size_t at = 0;
    while (at < kMaxEnvironment) {
        // The limit shrinks as `at` grows, so that no string is read beyond the 32 KiB. The loop
        // ends at the empty string, so the program path behind it is not taken for a variable.
        auto text = readAsciiz(memory, segment, static_cast<std::uint16_t>(at), kMaxEnvironment - at);
        if (!text || text->empty()) break;
        // The length must be taken before the string is moved into the list.
        at += text->size() + 1;
        variables.push_back(std::move(*text));
    }
    return variables;
}

Result<LoadedProgram> loadProgram(Memory& memory, MemoryBlocks& blocks, const LoadRequest& request,
                                  const LoadContext& context) {
    const std::vector<std::uint8_t>& image = request.image;
    const bool exe = isExe(image);
    ExeHeader header{};
    Module module{0, image.size()};
    if (exe) {
        // headerOf reads fixed positions, so a file that is too short is given a header of zeros
        // instead; moduleOf then refuses it by the real image's size.
        header =
            headerOf(image.size() >= kExeHeaderBytes ? image : std::vector<std::uint8_t>(kExeHeaderBytes));
        auto found = moduleOf(image, header);
        if (!found) return Failure{found.error()};
        module = *found;
        if (auto checked = relocate(memory, image, header, module, 0, false); !checked)
            return Failure{checked.error()};
    } else if (image.size() > kMaxComImage) {
        return Failure{"too large for a .COM program"};
    }

    const auto environment = environmentBytes(context.variables, request.dosPath);
    if (environment.size() > kMaxEnvironment) return Failure{"environment too large"};
    std::uint16_t envSegment = 0, largest = 0;
    // The PSP's segment is not known yet, so the block gets a provisional owner that is not the
    // free one; otherwise the next allocation could take it again.
    if (blocks.allocate(paragraphsOf(environment.size()), MemoryBlocks::kFreeOwner + 1, envSegment,
                        largest) != 0)
        return Failure{"too large for memory"};

    const std::uint32_t moduleParagraphs = paragraphsOf(module.size);
    // 32 bits wide, so that PSP, module and allocation cannot wrap around before the test against
    // FFFFh.
    std::uint32_t needed = kPspParagraphs + moduleParagraphs;
    std::uint32_t wanted = 0xFFFF;
    if (!exe) {
        needed += kComMinimumStackParagraphs;
    } else {
        needed += header.minAlloc;
        // The minimum is taken out again before the maximum goes in. With a module of 200h
        // paragraphs, a minimum of 10h and a maximum of FFFFh, `needed` is 220h and `wanted` stops
        // at FFFFh, which asks for the largest free block.
        wanted = std::min<std::uint32_t>(needed - header.minAlloc + header.maxAlloc, 0xFFFF);
        // A header whose maximum is below its minimum still gets the minimum.
        wanted = std::max(wanted, needed);
    }
    // Measured after the environment block was taken, so its space is not counted twice.
    const std::uint16_t available = blocks.largestFree();
    if (needed > 0xFFFF || available < needed) {
        (void)blocks.release(envSegment);
        return Failure{"too large for memory"};
    }
    std::uint16_t psp = 0;
    const auto size = static_cast<std::uint16_t>(std::min<std::uint32_t>(wanted, available));
    if (blocks.allocate(size, MemoryBlocks::kFreeOwner + 1, psp, largest) != 0) {
        (void)blocks.release(envSegment);
        return Failure{"too large for memory"};
    }
    // From here both blocks belong to the program's PSP, so releasing by owner frees them
    // together.
    blocks.setOwner(psp, psp);
    blocks.setOwner(envSegment, psp);
    blocks.setName(psp, blockName(request.dosPath));
    writeBytes(memory, envSegment, 0, environment.data(), environment.size());

    const auto top = static_cast<std::uint16_t>(psp + size);
    writePsp(memory, psp, top, context.parentPsp, envSegment, request.commandTail);
    memory.write16(psp, kPspTerminateAddress, context.returnOffset);
    memory.write16(psp, kPspTerminateAddress + 2, context.returnSegment);
    bool drive1 = true, drive2 = true;
    const std::size_t next = parseFcb(memory, psp, kPspFcb1, request.commandTail, 0, context, drive1);
    // The second parse goes on where the first stopped: with the tail A.TXT B.TXT that is the
    // blank, which it skips before it reads B.TXT.
    parseFcb(memory, psp, kPspFcb2, request.commandTail, next, context, drive2);

    LoadedProgram loaded;
    loaded.psp = psp;
    loaded.environment = envSegment;
    loaded.ax = static_cast<std::uint16_t>((drive2 ? 0 : 0xFF00) | (drive1 ? 0 : 0x00FF));
    const auto base = static_cast<std::uint16_t>(psp + kPspParagraphs);
    if (!exe) {
        writeBytes(memory, psp, 0x100, image.data(), image.size());
        loaded.cs = loaded.ss = psp;
        loaded.ip = 0x100;
        // A block of 800h paragraphs has 8000h bytes, so SP is 7FFEh, its last word.
        loaded.sp = size >= kComStackParagraphs ? 0xFFFE : static_cast<std::uint16_t>(size * 16 - 2);
        memory.write16(psp, loaded.sp, 0);
        return loaded;
    }
    // The segment moves on with each paragraph, so a module may be larger than 64 KiB. The bytes
    // must be in place before the relocation, which adds to the words in memory.
    for (std::size_t i = 0; i < module.size; ++i)
        memory.write8(static_cast<std::uint16_t>(base + i / 16), static_cast<std::uint16_t>(i % 16),
                      image[module.start + i]);
    (void)relocate(memory, image, header, module, base, true);
    // The sum wraps at 16 bits, which lets a header point below the module: CS FFF0h with base
    // 0B10h gives 0B00h, the PSP itself.
    loaded.cs = static_cast<std::uint16_t>(base + header.cs);
    loaded.ip = header.ip;
    loaded.ss = static_cast<std::uint16_t>(base + header.ss);
    loaded.sp = header.sp;
    return loaded;
}

Result<void> loadOverlay(Memory& memory, const std::vector<std::uint8_t>& image, std::uint16_t segment,
                         std::uint16_t relocation) {
    if (!isExe(image)) {
        for (std::size_t i = 0; i < image.size(); ++i)
            memory.write8(static_cast<std::uint16_t>(segment + i / 16), static_cast<std::uint16_t>(i % 16),
                          image[i]);
        return {};
    }
    if (image.size() < kExeHeaderBytes) return Failure{"truncated executable header"};
    const ExeHeader header = headerOf(image);
    auto module = moduleOf(image, header);
    if (!module) return Failure{module.error()};
    // Checked before the first byte is written, so a bad table leaves the memory at `segment` as
    // it was.
    if (auto checked = relocate(memory, image, header, *module, 0, false); !checked) return checked;
    for (std::size_t i = 0; i < module->size; ++i)
        memory.write8(static_cast<std::uint16_t>(segment + i / 16), static_cast<std::uint16_t>(i % 16),
                      image[module->start + i]);
    // The table adds `relocation` to each word, into the module as placed.
    for (std::size_t i = 0; i < header.relocations; ++i) {
        const std::size_t entry = header.relocationTable + i * 4;
        // relocate cannot serve here, because it uses one base both to find the word and to add to
        // it; the word is found from `segment`, while the amount added is `relocation`.
        const auto target = static_cast<std::uint16_t>(segment + word(image, entry + 2));
        const std::uint16_t offset = word(image, entry);
        memory.write16(target, offset,
                       static_cast<std::uint16_t>(memory.read16(target, offset) + relocation));
    }
    return {};
}

}  // namespace machine::dos
