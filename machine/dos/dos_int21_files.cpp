// INT 21h: handle I/O. Create and open (3Ch, 3Dh, 5Bh), close (3Eh), read
// and write (3Fh, 40h), seek (42h), IOCTL (4400h, 4401h, 4406h, 4407h),
// duplicate (45h, 46h) and the file's time (57h). Handles 0-2 are the
// console: a write reaches the text screen as the console services' does,
// a read takes a line typed on the keyboard.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "machine/dos/dos_files.h"
#include "machine/dos/dos_guest_memory.h"
#include "machine/dos/dos_kernel_impl.h"
#include "machine/dos/dos_short_names.h"

namespace machine::dos {

namespace {

using OpenFile = FileTable::OpenFile;
using Kind = FileTable::Kind;

// Device information words (4400h) of the standard devices.
constexpr std::uint16_t kConsoleInfo = 0x80D3;  // device, standard input and output, fast console
constexpr std::uint16_t kAuxInfo = 0x80C0;
constexpr std::uint16_t kPrinterInfo = 0xA8C0;
constexpr std::uint16_t kNullInfo = 0x80C4;

// The device a name means, whatever its directory and extension.
std::optional<Kind> deviceNamed(const std::string& path) {
    // Without a separator find_last_of gives npos, and npos + 1 is 0, so the whole path is kept.
    // "C:\DIR\nul.txt" becomes "nul.txt" here and "NUL" on the next line.
    std::string name = path.substr(path.find_last_of("\\/:") + 1);
    name = dos_names::upperCaseCp850(name.substr(0, name.find('.')));
    if (name == "CON") return Kind::Console;
    if (name == "AUX" || name == "COM1") return Kind::Aux;
    if (name == "PRN" || name == "LPT1") return Kind::Printer;
    if (name == "NUL") return Kind::Null;
    return std::nullopt;
}

// A device's name stands in any directory that exists (so that "DIR\NUL"
// tells whether DIR is there, as batch files ask): 0, or error 3.
std::uint16_t deviceDirectoryExists(DosFiles& files, const std::string& path) {
    const std::size_t separator = path.find_last_of("\\/");
    // A bare name, or one with only a drive as in "A:NUL", names no directory to check.
    if (separator == std::string::npos) return 0;
    std::string directory = path.substr(0, separator);
    // "\NUL" leaves an empty text and "C:\NUL" leaves "C:", which would mean the drive's current
    // directory; the backslash makes both a root.
    if (directory.empty() || (directory.size() == 2 && directory[1] == ':')) directory += '\\';  // a root
    bool error = false;
    const std::uint16_t attributes = files.getFileAttributes(directory.c_str(), error);
    return !error && (attributes & kAttrDirectory) != 0 ? 0 : kErrPathNotFound;
}

// EBADF is what the host answers when the descriptor is not open for writing, so it becomes a
// denied access; other errors become a write fault.
std::uint16_t errorOfWrite(int error) {
    return error == EBADF ? kErrAccessDenied : kErrWriteFault;
}

// A new handle for `file`, answered in AX; the file is dropped when no
// handle is free.
void giveHandle(DosKernel::Impl& k, CpuState& s, OpenFile file) {
    // Two tables are involved: the kernel's file table holds the open file, and the program's
    // handle refers to it by this number.
    auto number = k.fileTable.add(std::move(file));
    if (!number) {
        k.fail(s, kErrTooManyOpenFiles);
        return;
    }
    auto handle = k.newHandle(*number);
    if (!handle) {
        // No handle refers to the new entry, so it is given back here; otherwise it would stay
        // occupied with no handle to close it by.
        k.fileTable.release(*number);
        k.fail(s, kErrTooManyOpenFiles);
        return;
    }
    s.setReg16(kEAX, *handle);
    k.succeed(s);
}

// Moves the descriptor out of `opened`, so the table entry owns it from here on. `access` is 0 for
// reading, 1 for writing and 2 for both; read and write test it before they touch the descriptor.
OpenFile fromOpened(DosFiles::OpenedFile&& opened, std::uint8_t access) {
    OpenFile file;
    file.kind = Kind::File;
    file.fd = std::move(opened.fd);
    file.access = access;
    file.drive = opened.drive;
    file.dosName = opened.dosName;
    return file;
}

// A device entry gets no descriptor, so code that uses `fd` has to check for Kind::File first.
OpenFile device(Kind kind) {
    OpenFile file;
    file.kind = kind;
    return file;
}

void create(DosKernel::Impl& k, CpuState& s, DosFiles::CreateMode mode) {
    auto path = k.path(s, s.sreg[kDS], s.reg16(kEDX));
    if (!path) return;
    // Device names are caught before the drives see the path, so creating "NUL" makes no file on
    // the host.
    if (auto kind = deviceNamed(*path)) {
        if (const std::uint16_t code = deviceDirectoryExists(k.files, *path)) {
            k.fail(s, code);
            return;
        }
        giveHandle(k, s, device(*kind));
        return;
    }
    DosFiles::OpenedFile opened;
    // Keeps read-only, hidden, system and archive (01h, 02h, 04h, 20h) and drops the volume label
    // and directory bits: 3Fh becomes 27h.
    const auto attributes = static_cast<std::uint8_t>(s.reg16(kECX) & 0x27);
    if (const std::uint16_t code = k.files.createFile(path->c_str(), attributes, mode, opened)) {
        k.fail(s, code);
        return;
    }
    giveHandle(k, s, fromOpened(std::move(opened), 2));
}

void open(DosKernel::Impl& k, CpuState& s) {
    auto path = k.path(s, s.sreg[kDS], s.reg16(kEDX));
    if (!path) return;
    // Only the low three bits choose the access; the sharing bits above them are ignored, so 42h
    // opens as 2, read and write.
    const std::uint8_t access = s.reg8(0) & 0x07;
    if (access > 2) {
        k.fail(s, kErrInvalidAccess);
        return;
    }
    if (auto kind = deviceNamed(*path)) {
        if (const std::uint16_t code = deviceDirectoryExists(k.files, *path)) {
            k.fail(s, code);
            return;
        }
        giveHandle(k, s, device(*kind));
        return;
    }
    DosFiles::OpenedFile opened;
    if (const std::uint16_t code =
            k.files.openFile(path->c_str(), static_cast<DosFiles::FileAccess>(access), opened)) {
        k.fail(s, code);
        return;
    }
    giveHandle(k, s, fromOpened(std::move(opened), access));
}

void close(DosKernel::Impl& k, CpuState& s) {
    std::uint8_t number = 0;
    if (k.openFile(s.reg16(kEBX), &number) == nullptr) {
        k.fail(s, kErrInvalidHandle);
        return;
    }
    // `number` was fetched before this, because clearing the slot loses the link to the entry.
    // Only this handle's slot is freed; a duplicate has its own slot and its own reference to the
    // same entry.
    k.memory.data()[k.handleSlot(s.reg16(kEBX))] = FileTable::kNoFile;
    k.fileTable.release(number);
    k.succeed(s);
}

// A console read takes a line (with its CR LF) and hands it out piece by piece.
std::string readConsole(DosKernel::Impl& k, std::size_t count) {
    // The rest of a line is kept in the kernel, not in the handle, so all console handles draw on
    // the same text. After "DIR" and Enter a read of 3 gets "DIR", and the next read gets CR LF
    // without waiting for a key.
    if (k.consolePending.empty()) {
        // With a room of 128 readLine takes up to 127 characters, and the CR LF is added after
        // them.
        k.consolePending = k.readLine(128, true) + "\r\n";
        // readLine has already echoed the CR, so only the line feed is left to show.
        k.consoleOut('\n');
    }
    std::string part = k.consolePending.substr(0, count);
    k.consolePending.erase(0, part.size());
    return part;
}

void read(DosKernel::Impl& k, CpuState& s) {
    OpenFile* file = k.openFile(s.reg16(kEBX));
    if (file == nullptr) {
        k.fail(s, kErrInvalidHandle);
        return;
    }
    const std::size_t count = s.reg16(kECX);
    std::vector<std::uint8_t> bytes;
    switch (file->kind) {
        case Kind::Console: {
            // A read of zero bytes must not go to readConsole, which would wait for the user to
            // type a line.
            const std::string part = count == 0 ? std::string() : readConsole(k, count);
            bytes.assign(part.begin(), part.end());
            break;
        }
        // These devices have nothing to give: `bytes` stays empty and the read succeeds with AX =
        // 0, which a program takes as the end of the file.
        case Kind::Aux:
        case Kind::Printer:
        case Kind::Null:
            break;
        case Kind::File: {
            if (file->access == 1) {
                k.fail(s, kErrAccessDenied);
                return;
            }
            bytes.resize(count);
            std::size_t got = 0;
            // The host may return fewer bytes than asked, so reading goes on until the count is
            // reached or the file ends. A signal that interrupts the call only repeats it.
            while (got < count) {
                const ssize_t n = ::read(file->fd.get(), bytes.data() + got, count - got);
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) {
                    // An error drops what earlier turns of the loop collected; the program's
                    // buffer is still untouched, since it is filled only after the switch.
                    k.fail(s, kErrReadFault);
                    return;
                }
                if (n == 0) break;
                got += static_cast<std::size_t>(n);
            }
            // Cuts the buffer to what arrived: 512 asked with 100 left in the file gives 100 bytes
            // and AX = 100.
            bytes.resize(got);
            break;
        }
    }
    writeBytes(k.memory, s.sreg[kDS], s.reg16(kEDX), bytes.data(), bytes.size());
    // The count came from CX, so the size fits in 16 bits.
    s.setReg16(kEAX, static_cast<std::uint16_t>(bytes.size()));
    k.succeed(s);
}

void write(DosKernel::Impl& k, CpuState& s) {
    OpenFile* file = k.openFile(s.reg16(kEBX));
    if (file == nullptr) {
        k.fail(s, kErrInvalidHandle);
        return;
    }
    const std::size_t count = s.reg16(kECX);
    // The bytes are copied out first, with the offset wrapping at the segment's end, so the host's
    // write gets one continuous block.
    const auto bytes = readBytes(k.memory, s.sreg[kDS], s.reg16(kEDX), count);
    switch (file->kind) {
        case Kind::Console:
            for (std::uint8_t c : bytes) k.consoleOut(c);
            break;
        // The output is dropped but reported as written in full, through the common ending below
        // the switch.
        case Kind::Aux:
        case Kind::Printer:
        case Kind::Null:
            break;
        case Kind::File: {
            if (file->access == 0) {
                k.fail(s, kErrAccessDenied);
                return;
            }
            if (count == 0) {
                // A write of nothing sets the file's end at the position.
                const off_t at = lseek(file->fd.get(), 0, SEEK_CUR);
                // ftruncate cuts a longer file and extends a shorter one with zeros, so this also
                // serves a program that seeks past the end to reserve room.
                if (at < 0 || ftruncate(file->fd.get(), at) != 0) {
                    k.fail(s, errorOfWrite(errno));
                    return;
                }
                break;
            }
            std::size_t done = 0;
            while (done < count) {
                const ssize_t n = ::write(file->fd.get(), bytes.data() + done, count - done);
                if (n < 0 && errno == EINTR) continue;
                // If 512 bytes are asked and the host fails after 200, the loop ends and the call
                // succeeds with AX = 200; the program has to compare AX with CX.
                if (n <= 0) {
                    // Nothing written is an error; a part written is told
                    // by the count, as DOS tells a full disk.
                    if (done == 0) {
                        k.fail(s, errorOfWrite(errno));
                        return;
                    }
                    break;
                }
                done += static_cast<std::size_t>(n);
            }
            // Answers here with the bytes really written, since the common ending below reports
            // the whole count.
            s.setReg16(kEAX, static_cast<std::uint16_t>(done));
            k.succeed(s);
            return;
        }
    }
    s.setReg16(kEAX, static_cast<std::uint16_t>(count));
    k.succeed(s);
}

void seek(DosKernel::Impl& k, CpuState& s) {
    OpenFile* file = k.openFile(s.reg16(kEBX));
    if (file == nullptr) {
        k.fail(s, kErrInvalidHandle);
        return;
    }
    const std::uint8_t origin = s.reg8(0);
    if (origin > 2) {
        k.fail(s, kErrInvalidFunction);
        return;
    }
    // CX is the high half and DX the low half: CX = FFFFh with DX = FFFEh is -2. The halves are
    // joined unsigned, and only the result is read as signed.
    const auto distance =
        static_cast<std::int32_t>((static_cast<std::uint32_t>(s.reg16(kECX)) << 16) | s.reg16(kEDX));
    std::int64_t position = 0;
    // For a device nothing moves, and the position answered is 0.
    if (file->kind == Kind::File) {
        const int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
        // From the start the distance is unsigned, as DOS takes it.
        const off_t offset =
            origin == 0 ? static_cast<off_t>(static_cast<std::uint32_t>(distance)) : distance;
        // The host refuses a position before the start of the file, so that case is answered as a
        // seek error and the position stays where it was.
        const off_t at = lseek(file->fd.get(), offset, whence);
        if (at < 0) {
            k.fail(s, kErrSeek);
            return;
        }
        position = at;
    }
    // The position goes back in DX:AX, so 12345h gives DX = 1 and AX = 2345h.
    s.setReg16(kEAX, static_cast<std::uint16_t>(position & 0xFFFF));
    s.setReg16(kEDX, static_cast<std::uint16_t>((position >> 16) & 0xFFFF));
    k.succeed(s);
}

std::uint16_t deviceInfo(const OpenFile& file) {
    switch (file.kind) {
        case Kind::Console:
            return kConsoleInfo;
        case Kind::Aux:
            return kAuxInfo;
        case Kind::Printer:
            return kPrinterInfo;
        case Kind::Null:
            return kNullInfo;
        case Kind::File:
            break;
    }
    // The low six bits carry the drive. Bit 7 stays clear, and that is how a program tells a file
    // from a device, as the four device words above all have it set.
    return file.drive & 0x3F;
}

// A failure of either host call counts as the end, so the input status reports such a file as not
// ready.
bool atEnd(const OpenFile& file) {
    struct stat st {};
    const off_t at = lseek(file.fd.get(), 0, SEEK_CUR);
    return fstat(file.fd.get(), &st) != 0 || at < 0 || at >= st.st_size;
}

void ioctl(DosKernel::Impl& k, CpuState& s) {
    const std::uint8_t function = s.reg8(0);
    // Checked before the handle, so an unsupported function goes to unknown() even when BX holds
    // no open handle.
    if (function != 0x00 && function != 0x01 && function != 0x06 && function != 0x07) {
        k.unknown(s);
        return;
    }
    OpenFile* file = k.openFile(s.reg16(kEBX));
    if (file == nullptr) {
        k.fail(s, kErrInvalidHandle);
        return;
    }
    switch (function) {
        case 0x00: {
            const std::uint16_t info = deviceInfo(*file);
            s.setReg16(kEDX, info);
            s.setReg16(kEAX, info);
            break;
        }
        // For a device the request succeeds without storing the bits, so a later 4400h still
        // reports the fixed word.
        case 0x01:  // a device's mode bits; a file has none to set
            if (file->kind == Kind::File) {
                k.fail(s, kErrInvalidFunction);
                return;
            }
            break;
        case 0x06: {
            bool ready = false;
            // The rest of a typed line is tested first: with text left the answer is ready at
            // once, without keyWaits, which runs the machine's tick and may wait for the user. A
            // file is ready while it may be read and its position is before the end.
            if (file->kind == Kind::Console)
                ready = !k.consolePending.empty() || k.keyWaits();
            else if (file->kind == Kind::File)
                ready = file->access != 1 && !atEnd(*file);
            s.setReg8(0, ready ? 0xFF : 0x00);
            break;
        }
        default:  // 07h: every device and file takes output at once
            s.setReg8(0, 0xFF);
            break;
    }
    k.succeed(s);
}

void duplicate(DosKernel::Impl& k, CpuState& s) {
    std::uint8_t number = 0;
    if (k.openFile(s.reg16(kEBX), &number) == nullptr) {
        k.fail(s, kErrInvalidHandle);
        return;
    }
    // The slot is obtained before the reference is added, so a full handle table leaves the
    // entry's count unchanged.
    auto handle = k.newHandle(number);
    if (!handle) {
        k.fail(s, kErrTooManyOpenFiles);
        return;
    }
    // Both handles now name one entry and so share its descriptor and position: a seek through one
    // moves the other. The added reference stands for the new slot, and close gives it back.
    k.fileTable.addReference(number);
    s.setReg16(kEAX, *handle);
    k.succeed(s);
}

void forceDuplicate(DosKernel::Impl& k, CpuState& s) {
    std::uint8_t number = 0;
    const std::uint16_t target = s.reg16(kECX);
    // BX must be open, but CX only has to lie inside the handle table; a closed target is allowed
    // and simply gets filled.
    if (k.openFile(s.reg16(kEBX), &number) == nullptr || target >= k.handleCount()) {
        k.fail(s, kErrInvalidHandle);
        return;
    }
    // Duplicating a handle onto itself changes nothing, not even the reference count.
    if (target != s.reg16(kEBX)) {
        std::uint8_t& slot = k.memory.data()[k.handleSlot(target)];
        k.fileTable.addReference(number);
        // What the target held before is let go, as close would do. If it already named the same
        // entry, the reference added above and this release cancel out.
        if (slot != FileTable::kNoFile) k.fileTable.release(slot);
        slot = number;
    }
    k.succeed(s);
}

void fileTime(DosKernel::Impl& k, CpuState& s) {
    OpenFile* file = k.openFile(s.reg16(kEBX));
    if (file == nullptr) {
        k.fail(s, kErrInvalidHandle);
        return;
    }
    const std::uint8_t function = s.reg8(0);
    // Devices have no time to read or set, so they get the same error as an unknown subfunction.
    if (function > 1 || file->kind != Kind::File) {
        k.fail(s, kErrInvalidFunction);
        return;
    }
    if (function == 0) {
        struct stat st {};
        if (fstat(file->fd.get(), &st) != 0) {
            k.fail(s, kErrInvalidHandle);
            return;
        }
        std::tm local{};
        const std::time_t when = st.st_mtime;
        localtime_r(&when, &local);
        // The year field has seven bits counted from 1980, so 1980 + 127 = 2107 is the last year
        // it can hold; years outside are moved to the nearer limit.
        const int year = std::clamp(local.tm_year + 1900, 1980, 2107);
        // Hours take the top five bits, minutes six and seconds five in steps of two: 14:30:10
        // gives 73C5h, and 14:30:11 gives the same word.
        s.setReg16(kECX, static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) |
                                                    (local.tm_sec / 2)));
        // tm_mon counts from 0 and the DOS month from 1, so 15 March 2024 becomes 44, 3 and 15,
        // packed as 586Fh.
        s.setReg16(kEDX, static_cast<std::uint16_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) |
                                                    local.tm_mday));
        k.succeed(s);
        return;
    }
    const std::uint16_t time = s.reg16(kECX), date = s.reg16(kEDX);
    std::tm local{};
    // tm_year counts from 1900 and the DOS field from 1980, hence 80: a field of 44 gives 124, the
    // year 2024.
    local.tm_year = (date >> 9) + 80;
    local.tm_mon = ((date >> 5) & 0x0F) - 1;
    local.tm_mday = date & 0x1F;
    local.tm_hour = time >> 11;
    local.tm_min = (time >> 5) & 0x3F;
    local.tm_sec = (time & 0x1F) * 2;
    // Lets mktime decide whether summer time applies on that date, as the program gives only local
    // time.
    local.tm_isdst = -1;
    // mktime carries fields that are out of range into their neighbours instead of refusing them:
    // a date word of 0, with month and day 0, becomes 30 November 1979.
    const std::time_t when = std::mktime(&local);
    // The first entry is the access time, which UTIME_OMIT leaves alone; only the modification
    // time is set.
    struct timespec times[2] = {{0, UTIME_OMIT}, {when, 0}};
    if (when == static_cast<std::time_t>(-1) || futimens(file->fd.get(), times) != 0) {
        k.fail(s, kErrAccessDenied);
        return;
    }
    k.succeed(s);
}

}  // namespace

// Picks the service by AH, which is register 4 in the processor's numbering of byte registers (0
// is AL, 2 is DL). 3Ch and 5Bh share create and differ only in the mode they pass.
void fileService(DosKernel::Impl& k, CpuState& s) {
    switch (s.reg8(4)) {
        case 0x3C:
            create(k, s, DosFiles::CreateMode::Truncate);
            return;
        case 0x5B:
            create(k, s, DosFiles::CreateMode::New);
            return;
        case 0x3D:
            open(k, s);
            return;
        case 0x3E:
            close(k, s);
            return;
        case 0x3F:
            read(k, s);
            return;
        case 0x40:
            write(k, s);
            return;
        case 0x42:
            seek(k, s);
            return;
        case 0x44:
            ioctl(k, s);
            return;
        case 0x45:
            duplicate(k, s);
            return;
        case 0x46:
            forceDuplicate(k, s);
            return;
        case 0x57:
            fileTime(k, s);
            return;
        default:
            k.unknown(s);
            return;
    }
}

}  // namespace machine::dos
