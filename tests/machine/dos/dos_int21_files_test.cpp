// INT 21h's handles: files created, written, read back and sought on the
// host inside drive C; the standard handles on the console; duplicates that
// share a position; IOCTL; the file's time; and every failure with DOS's
// code, none of them silent. Nothing is ever written outside the drive.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>

#include "kernel_fixture.h"

namespace {

using namespace kernel_test;
using testing_support::textRow;

class Handles : public Kernel {
protected:
    // Returns AX, which is the number of bytes written on success but an error code on failure, so
    // a caller that expects trouble must look at the carry flag too. The text goes through
    // kBuffer, which readText also uses and overwrites.
    std::uint16_t writeText(std::uint16_t handle, const std::string& text) {
        dos::writeBytes(memory(), psp, kBuffer, reinterpret_cast<const std::uint8_t*>(text.data()),
                        text.size());
        call(0x4000, handle, static_cast<std::uint16_t>(text.size()), kBuffer);
        return ax();
    }
    // Takes as many bytes from the buffer as AX reports, not as many as were asked for, so a short
    // read gives a short string. At the end of a file the result is empty, which differs from
    // "<error>".
    std::string readText(std::uint16_t handle, std::uint16_t count) {
        call(0x3F00, handle, count, kBuffer);
        if (carry()) return "<error>";
        const auto bytes = dos::readBytes(memory(), psp, kBuffer, ax());
        return std::string(bytes.begin(), bytes.end());
    }
    // Splits the signed distance into CX:DX and joins the new position from DX:AX. A distance of
    // -5 becomes FFFFFFFBh, so CX is FFFFh and DX is FFFBh. The carry flag is not looked at, so
    // after a failed seek the result is no position.
    std::uint32_t seek(std::uint16_t handle, std::uint8_t origin, std::int32_t distance) {
        const auto d = static_cast<std::uint32_t>(distance);
        call(static_cast<std::uint16_t>(0x4200 | origin), handle, static_cast<std::uint16_t>(d >> 16),
             static_cast<std::uint16_t>(d));
        return (static_cast<std::uint32_t>(state.reg16(kEDX)) << 16) | ax();
    }
};

TEST_F(Handles, CreateWriteSeekReadClose) {
    const std::uint16_t h = handleOf(0x3C00, "notes.txt");
    EXPECT_GE(h, 5) << "after the standard handles";
    EXPECT_EQ(writeText(h, "hello, world"), 12);
    EXPECT_EQ(seek(h, 0, 7), 7u);
    EXPECT_EQ(readText(h, 100), "world");
    // The file has 12 bytes, so five before the end is 7. The next seek starts from that 7 and
    // goes back to 0.
    EXPECT_EQ(seek(h, 2, -5), 7u) << "from the end";
    EXPECT_EQ(seek(h, 1, -7), 0u) << "from here";
    EXPECT_EQ(readText(h, 5), "hello");
    call(0x3E00, h);
    EXPECT_FALSE(carry());
    EXPECT_EQ(hostFile("NOTES.TXT"), "hello, world") << "the DOS name, in upper case";
    call(0x3E00, h);
    EXPECT_TRUE(carry());
    EXPECT_EQ(ax(), dos::kErrInvalidHandle) << "closed twice";
}

TEST_F(Handles, OpenModesAndTheirRefusals) {
    tree.file("data.bin", "0123456789");
    const std::uint16_t reading = handleOf(0x3D00, "DATA.BIN");
    EXPECT_EQ(readText(reading, 4), "0123");
    call(0x4000, reading, 1, kBuffer);
    EXPECT_TRUE(carry());
    EXPECT_EQ(ax(), dos::kErrAccessDenied) << "a write on a handle opened for reading";
    // The first handle stays open, so the same file now has a reading and a writing handle, each
    // with its own rights and position.
    const std::uint16_t writing = handleOf(0x3D01, "data.bin");
    call(0x3F00, writing, 1, kBuffer);
    EXPECT_TRUE(carry());
    EXPECT_EQ(ax(), dos::kErrAccessDenied) << "a read on a handle opened for writing";
    // The refused read did not move the position, so "ab" replaces the first two of the ten bytes
    // and the rest stays.
    EXPECT_EQ(writeText(writing, "ab"), 2);
    call(0x3E00, writing);
    EXPECT_EQ(hostFile("data.bin"), "ab23456789") << "opening does not empty a file";

    struct Case {
        std::uint16_t ax;
        const char* path;
        std::uint16_t error;
    };
    tree.directory("sub");
    // A missing last name gives file not found, while a missing directory or drive before it gives
    // path not found. Access mode 3 is refused although the file exists, and 5Bh refuses just
    // because it does.
    const Case cases[] = {
        {0x3D00, "missing.txt", dos::kErrFileNotFound},
        {0x3D00, "nodir\\x.txt", dos::kErrPathNotFound},
        {0x3D00, "sub", dos::kErrAccessDenied},
        {0x3D03, "data.bin", dos::kErrInvalidAccess},
        {0x3D00, "Q:\\x.txt", dos::kErrPathNotFound},
        {0x3D00, "*.bin", dos::kErrFileNotFound},
        {0x3C00, "sub", dos::kErrAccessDenied},
        {0x3C00, "bad|name.txt", dos::kErrPathNotFound},
        {0x3C00, "nodir\\new.txt", dos::kErrPathNotFound},
        {0x5B00, "data.bin", dos::kErrFileExists},
    };
    for (const Case& c : cases) {
        callWithText(c.ax, c.path);
        EXPECT_TRUE(carry()) << c.path;
        EXPECT_EQ(ax(), c.error) << std::hex << c.ax << " " << c.path;
    }
}

TEST_F(Handles, CreateEmptiesAnExistingFileAndCreateNewDoesNot) {
    tree.file("OLD.TXT", "old contents");
    // The handle is closed at once, so the host file can be compared without a write still pending
    // on it.
    call(0x3E00, handleOf(0x3C00, "old.txt"));
    EXPECT_EQ(hostFile("OLD.TXT"), "");
    // 5Bh succeeds here because the name is new; its refusal of an existing name is among the
    // cases of the test before.
    call(0x3E00, handleOf(0x5B00, "fresh.txt"));
    EXPECT_TRUE(std::filesystem::exists(tree.path("FRESH.TXT")));
}

TEST_F(Handles, LongNamesAreCutAsDosCutsThem) {
    call(0x3E00, handleOf(0x3C00, "longername.text"));
    // The name keeps its first eight characters and the extension its first three.
    EXPECT_TRUE(std::filesystem::exists(tree.path("LONGERNA.TEX")));
}

TEST_F(Handles, PathsTooLongOrWithoutEndAreRefused) {
    // 128 characters and no NUL within DOS's buffer.
    put(kText, std::string(200, 'a'));
    call(0x3C00, 0, 0, kText);
    EXPECT_TRUE(carry());
    EXPECT_EQ(ax(), dos::kErrPathNotFound);
    // A path at the very end of the segment wraps to its start, as the processor reads it.
    memory().write8(psp, 0xFFFE, 'W');
    memory().write8(psp, 0xFFFF, '.');
    memory().write8(psp, 0x0000, 'T');
    memory().write8(psp, 0x0001, 0);
    // DS:DX points at the segment's last two bytes. The name reads as 'W', '.', then 'T' and the
    // NUL from offsets 0 and 1, so the file is W.T.
    call(0x3C00, 0, 0, 0xFFFE);
    EXPECT_FALSE(carry()) << ax();
    EXPECT_TRUE(std::filesystem::exists(tree.path("W.T")));
}

TEST_F(Handles, NothingIsMadeOutsideTheDrive) {
    kvis_test::TempTree outside;
    outside.directory("dir");
    // One link leads to a directory, one to a file that does not exist and one to a file that
    // does. Following the second on create would make a file outside, and following the third
    // would empty or change one.
    std::filesystem::create_symlink(outside.path("dir"), tree.path("out"));
    std::filesystem::create_symlink(outside.path("dir/made.txt"), tree.path("dangle"));
    std::filesystem::create_symlink(outside.path("dir/linked.txt"), tree.path("linked"));
    outside.file("dir/linked.txt", "outside");
    const char* paths[] = {"out\\new.txt", "..\\new.txt", "\\..\\new.txt", "dangle", "linked", "out"};
    for (const char* path : paths) {
        // Every path is tried with create, create new, open for writing, make directory, delete
        // and set attributes, so no single function may skip the check that the others make.
        for (std::uint16_t ax : {std::uint16_t(0x3C00), std::uint16_t(0x5B00), std::uint16_t(0x3D01),
                                 std::uint16_t(0x3900), std::uint16_t(0x4100), std::uint16_t(0x4301)}) {
            callWithText(ax, path);
            EXPECT_TRUE(carry()) << std::hex << ax << " " << path;
        }
    }
    // An error code alone would not show that nothing happened, so the host's directories are
    // looked at as well.
    EXPECT_FALSE(std::filesystem::exists(outside.path("dir/new.txt")));
    EXPECT_FALSE(std::filesystem::exists(outside.path("new.txt")));
    EXPECT_FALSE(std::filesystem::exists(outside.path("dir/made.txt")));
    EXPECT_EQ(readHostFile(outside.path("dir/linked.txt")), "outside");
}

TEST_F(Handles, StandardHandlesAreTheConsole) {
    EXPECT_EQ(writeText(1, "to standard output"), 18);
    EXPECT_EQ(textRow(1), "to standard output");
    EXPECT_EQ(writeText(4, "to the printer"), 14) << "PRN takes it";
    call(0x4400, 1);
    // Bit 7 marks a device, and bits 0 and 1 mark it as standard input and standard output.
    EXPECT_EQ(state.reg16(kEDX), 0x80D3);
    Key key;
    for (char c : std::string("typed\r")) {
        key.ascii = static_cast<std::uint8_t>(c);
        key.scan = c == '\r' ? kScanEnter : kScanCharacter;
        machine_->input().pushKey(key);
    }
    // The console reads the whole line up to Enter, gives out three characters and keeps the rest
    // for the next read. That read returns four bytes although 100 were asked for: "ed", the CR
    // and an LF that was never typed.
    EXPECT_EQ(readText(0, 3), "typ") << "a line, handed out in parts";
    EXPECT_EQ(readText(0, 100), "ed\r\n");
}

TEST_F(Handles, DuplicatesShareTheFileAndItsPosition) {
    const std::uint16_t h = handleOf(0x3C00, "dup.txt");
    call(0x4500, h);
    ASSERT_FALSE(carry());
    const std::uint16_t copy = ax();
    EXPECT_NE(copy, h);
    writeText(h, "abc");
    // Three bytes went through the first handle, and a seek of 0 from the current place on the
    // copy reports 3, so the position belongs to the open file and not to the handle.
    EXPECT_EQ(seek(copy, 1, 0), 3u) << "one position";
    call(0x3E00, h);
    EXPECT_EQ(writeText(copy, "def"), 3) << "the file stays open while a handle holds it";
    // 46h: handle 1 (the console) now writes into the file too.
    call(0x4600, copy, 1);
    ASSERT_FALSE(carry());
    writeText(1, "ghi");
    // Both remaining holders are closed before the host file is compared. The three writes went
    // through three handles, yet they follow one another because they share one position.
    call(0x3E00, copy);
    call(0x3E00, 1);
    EXPECT_EQ(hostFile("DUP.TXT"), "abcdefghi");
    call(0x4500, 1);
    EXPECT_TRUE(carry()) << "handle 1 is closed now";
    call(0x4600, 0, 0xFFFF);
    EXPECT_EQ(ax(), dos::kErrInvalidHandle) << "no handle FFFFh";
}

TEST_F(Handles, HandlesRunOutAsDosSays) {
    tree.file("many.txt", "x");
    int opened = 0;
    // Nothing is closed between the opens, so the table fills up. The bound of 40 ends the loop
    // even if no limit were kept, and the break leaves the error code in AX for the check below.
    for (int i = 0; i < 40; ++i) {
        callWithText(0x3D00, "many.txt");
        if (carry()) break;
        ++opened;
    }
    EXPECT_EQ(opened, 15) << "20 handles, 5 standard";
    EXPECT_EQ(ax(), dos::kErrTooManyOpenFiles);
}

TEST_F(Handles, DeviceNamesOpenTheDevicesInAnyDirectory) {
    tree.directory("any");
    struct Case {
        const char* path;
        std::uint16_t info;
    };
    // A device is found whatever the case of its name, behind a directory that exists, and with an
    // extension, as NUL.TXT shows. The driver answers with its own information word, not with that
    // of a file.
    for (const Case& c : {Case{"NUL", 0x80C4}, Case{"con", 0x80D3}, Case{"C:\\ANY\\NUL.TXT", 0x80C4},
                          Case{"\\NUL", 0x80C4}, Case{"prn", 0xA8C0}, Case{"AUX", 0x80C0}}) {
        const std::uint16_t h = handleOf(0x3D02, c.path);
        call(0x4400, h);
        EXPECT_EQ(state.reg16(kEDX), c.info) << c.path;
        call(0x4401, h, 0, 0x00A0);
        EXPECT_FALSE(carry()) << c.path << ": a device takes its mode bits";
        call(0x3E00, h);
    }
    // Opening NUL for reading and writing shows both sides: a write reports its full count, and a
    // read is at its end at once.
    const std::uint16_t nul = handleOf(0x3D02, "NUL");
    EXPECT_EQ(writeText(nul, "gone"), 4) << "taken";
    EXPECT_EQ(readText(nul, 10), "") << "and nothing to read";
    EXPECT_FALSE(std::filesystem::exists(tree.path("NUL"))) << "no file made";
    callWithText(0x3D00, "NONE\\NUL");
    EXPECT_TRUE(carry());
    EXPECT_EQ(ax(), dos::kErrPathNotFound) << "a directory that is not there has no NUL";
    tree.file("f.txt");
    // The handle is valid, so the refusal comes from its being a file.
    call(0x4401, handleOf(0x3D00, "f.txt"), 0, 0);
    EXPECT_TRUE(carry()) << "a file has no device mode";
}

TEST_F(Handles, IoctlTellsDevicesFromFilesAndTheEnd) {
    tree.file("two.txt", "ab");
    const std::uint16_t h = handleOf(0x3D00, "two.txt");
    call(0x4400, h);
    EXPECT_EQ(state.reg16(kEDX) & 0x80, 0) << "a file";
    // The low six bits of a file's information word are its drive, counted from 0 for A:, so 2 is
    // C:.
    EXPECT_EQ(state.reg16(kEDX) & 0x3F, 2) << "on drive C";
    // The input status follows the position: FFh while bytes remain, 00h once both have been read.
    // The output status stays FFh even at the end.
    EXPECT_EQ(call(0x4406, h).reg8(0), 0xFF);
    readText(h, 2);
    EXPECT_EQ(call(0x4406, h).reg8(0), 0x00) << "at its end";
    EXPECT_EQ(call(0x4407, h).reg8(0), 0xFF);
    // Handle 19 is the last of the 20 places and is not open, so this tests a free place rather
    // than a number out of range.
    call(0x4400, 19);
    EXPECT_EQ(ax(), dos::kErrInvalidHandle);
}

TEST_F(Handles, FileTimeIsSetAndRead) {
    const std::uint16_t h = handleOf(0x3C00, "stamp.txt");
    // DOS packs the time as hours, minutes and half seconds, so 13:45:30 is 6DAFh. The seconds are
    // even because an odd one could not be read back. The date counts years from 1980: 14 July
    // 1995 is 1EEEh.
    const std::uint16_t time = (13 << 11) | (45 << 5) | (30 / 2);
    const std::uint16_t date = ((1995 - 1980) << 9) | (7 << 5) | 14;
    call(0x5701, h, time, date);
    ASSERT_FALSE(carry());
    call(0x5700, h);
    EXPECT_EQ(state.reg16(kECX), time);
    EXPECT_EQ(state.reg16(kEDX), date);
    call(0x5700, 1);
    EXPECT_TRUE(carry()) << "the console has no time";
}

TEST_F(Handles, AFullDiskIsAWriteFaultNotALoss) {
    const std::uint16_t h = handleOf(0x3C00, "big.txt");
    // The host lets the file grow to 10 bytes only.
    struct sigaction ignore {
    }, old{};
    ignore.sa_handler = SIG_IGN;
    // A write past the size limit raises SIGXFSZ, whose default action would end the test program.
    // While it is ignored the host's write fails with an error instead, which the kernel can turn
    // into a DOS code.
    sigaction(SIGXFSZ, &ignore, &old);
    rlimit limit{}, saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    limit.rlim_cur = 10;
    // The hard limit keeps its old value, because a process without privileges that lowers it
    // cannot raise it again.
    limit.rlim_max = saved.rlim_max;
    setrlimit(RLIMIT_FSIZE, &limit);
    // Ten of the 16 bytes fit, so this write succeeds with a short count. The next one starts at
    // the limit, cannot place a single byte and has to fail.
    const std::uint16_t first = writeText(h, std::string(16, 'x'));
    const bool firstCarry = carry();
    writeText(h, "more");
    const bool secondCarry = carry();
    const std::uint16_t secondAx = ax();
    // The limit holds for the whole process, so it and the signal action are put back before any
    // check can report. The results were copied first because the second call overwrites the
    // registers of the first.
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &old, nullptr);
    EXPECT_FALSE(firstCarry);
    EXPECT_EQ(first, 10) << "the part written is told";
    EXPECT_TRUE(secondCarry);
    EXPECT_EQ(secondAx, dos::kErrWriteFault);
}

TEST_F(Handles, AWriteOfNothingCutsTheFile) {
    const std::uint16_t h = handleOf(0x3C00, "cut.txt");
    writeText(h, "0123456789");
    seek(h, 0, 4);
    // A write with a count of 0 sets the file's length to the current position, here 4, so the
    // last six of the ten digits go.
    call(0x4000, h, 0, kBuffer);
    EXPECT_FALSE(carry());
    call(0x3E00, h);
    EXPECT_EQ(hostFile("CUT.TXT"), "0123");
}

}  // namespace
