// INT 21h's directories and names: make, enter, show and remove
// directories; delete, rename and attributes; find-first and find-next into
// a transfer area in the program's memory; free space.
#include <filesystem>

#include "kernel_fixture.h"

namespace {

using namespace kernel_test;

class Directories : public Kernel {
protected:
    // Function 47h writes the path at DS:SI without a drive letter or leading backslash. Drive 0
    // means the current drive and 1 means A:. AX stays as the call left it, so a test can check it
    // right after.
    std::string currentDirectory(std::uint8_t drive = 0) {
        state.setReg16(kESI, kBuffer);
        call(0x4700, 0, 0, drive);
        return carry() ? "<error>" : textAt(kBuffer);
    }
    // Every name a search finds, with the transfer area at `segment`:`offset`.
    std::vector<std::string> findAll(const std::string& pattern, std::uint16_t attributes,
                                     std::uint16_t segment, std::uint16_t offset) {
        // DS changes only for 1Ah, which takes the transfer area from DS:DX. It must be psp again
        // before 4Eh, which reads its pattern through DS.
        state.sreg[kDS] = segment;
        call(0x1A00, 0, 0, offset);
        state.sreg[kDS] = psp;
        std::vector<std::string> names;
        callWithText(0x4E00, pattern, attributes);
        while (!carry()) {
            // The found name lies at 1Eh in the transfer area and takes at most 13 bytes: eight, a
            // dot, three and the NUL. The cast keeps the offset within 16 bits, so FFF0h + 1Eh
            // gives 000Eh.
            names.push_back(dos::readAsciiz(memory(), segment, static_cast<std::uint16_t>(offset + 0x1E), 13)
                                .value_or("<unended>"));
            call(0x4F00);
        }
        // The loop stops at the first failure of either call. Checking the code keeps another
        // error from passing as a short or empty list.
        EXPECT_EQ(ax(), dos::kErrNoMoreFiles) << pattern;
        return names;
    }
};

TEST_F(Directories, MakeEnterShowAndRemove) {
    callWithText(0x3900, "work");
    ASSERT_FALSE(carry()) << ax();
    EXPECT_TRUE(std::filesystem::is_directory(tree.path("WORK")));
    callWithText(0x3900, "work\\inner");
    callWithText(0x3B00, "work\\inner");
    ASSERT_FALSE(carry());
    EXPECT_EQ(currentDirectory(), "WORK\\INNER");
    EXPECT_EQ(currentDirectory(3), "WORK\\INNER") << "drive 3 is C";
    // This is AX from the successful 47h call just made through currentDirectory, so no other call
    // may come between.
    EXPECT_EQ(ax(), 0x0100);
    EXPECT_EQ(currentDirectory(5), "<error>");
    EXPECT_EQ(ax(), dos::kErrInvalidDrive);

    struct Case {
        std::uint16_t ax;
        const char* path;
        std::uint16_t error;
    };
    // These cases depend on WORK\INNER still being the current directory: the first two are
    // refused for that reason and not for what the directories hold.
    const Case refusals[] = {
        {0x3A00, "\\work\\inner", dos::kErrRemoveCurrentDirectory},
        {0x3A00, "\\work", dos::kErrRemoveCurrentDirectory},  // it holds the current one
        {0x3900, "\\work", dos::kErrAccessDenied},            // it exists
        {0x3A00, "\\", dos::kErrAccessDenied},
        {0x3A00, "\\none", dos::kErrPathNotFound},
        {0x3B00, "\\none", dos::kErrPathNotFound},
        {0x3900, "\\none\\deeper", dos::kErrPathNotFound},
    };
    for (const Case& c : refusals) {
        callWithText(c.ax, c.path);
        EXPECT_TRUE(carry()) << c.path;
        EXPECT_EQ(ax(), c.error) << std::hex << c.ax << " " << c.path;
    }
    // Going up to WORK first frees INNER to be removed, and its relative name then resolves from
    // WORK.
    callWithText(0x3B00, "..");
    callWithText(0x3A00, "inner");
    EXPECT_FALSE(carry()) << ax();
    EXPECT_FALSE(std::filesystem::exists(tree.path("WORK/INNER")));
    tree.file("WORK/keep.txt");
    // The root has to be current here, or the removal would fail with the error for the current
    // directory and not show the one for a directory that still holds a file.
    callWithText(0x3B00, "\\");
    callWithText(0x3A00, "work");
    EXPECT_TRUE(carry());
    EXPECT_EQ(ax(), dos::kErrAccessDenied) << "not empty";
}

TEST_F(Directories, DeleteRenameAndReadOnly) {
    tree.file("a.txt", "a");
    tree.file("b.txt", "b");
    tree.directory("sub");
    put(kSecondText, "sub\\c.txt");
    // Function 56h takes the old name at DS:DX and the new one at ES:DI. ES:DI is set once and
    // serves the later renames of this test, which change only the text it points to.
    state.sreg[kES] = psp;
    state.setReg16(kEDI, kSecondText);
    callWithText(0x5600, "a.txt");
    ASSERT_FALSE(carry()) << ax();
    EXPECT_EQ(hostFile("sub/C.TXT"), "a") << "moved into another directory";
    EXPECT_FALSE(std::filesystem::exists(tree.path("a.txt")));
    put(kSecondText, "sub\\c.txt");
    // The first rename already made SUB\C.TXT, so this one meets an existing target. The content
    // check below shows that the target kept its "a" and was not replaced.
    callWithText(0x5600, "b.txt");
    EXPECT_TRUE(carry());
    EXPECT_EQ(ax(), dos::kErrAccessDenied) << "never over an existing name";
    EXPECT_EQ(hostFile("sub/C.TXT"), "a");
    // A rename cannot carry a file to another drive.
    put(kSecondText, "A:\\b.txt");
    callWithText(0x5600, "b.txt");
    EXPECT_TRUE(carry());

    callWithText(0x4301, "b.txt", 0x01);
    ASSERT_FALSE(carry()) << ax();
    callWithText(0x4300, "b.txt");
    // Only the read-only bit is compared, because the file may carry other attributes as well,
    // such as archive.
    EXPECT_EQ(state.reg16(kECX) & 0x01, 0x01);
    callWithText(0x4100, "b.txt");
    EXPECT_TRUE(carry());
    EXPECT_EQ(ax(), dos::kErrAccessDenied) << "read-only";
    callWithText(0x3D01, "b.txt");
    EXPECT_EQ(ax(), dos::kErrAccessDenied) << "no writing either";
    // Clearing the bit makes the same delete succeed, which shows that the attribute alone had
    // blocked it. The delete after that finds no file.
    callWithText(0x4301, "b.txt", 0x00);
    callWithText(0x4100, "b.txt");
    EXPECT_FALSE(carry()) << ax();
    EXPECT_FALSE(std::filesystem::exists(tree.path("b.txt")));
    callWithText(0x4100, "b.txt");
    EXPECT_EQ(ax(), dos::kErrFileNotFound);
    callWithText(0x4100, "sub");
    EXPECT_EQ(ax(), dos::kErrAccessDenied) << "a directory is no file";
    callWithText(0x4301, "sub\\c.txt", 0x10);
    EXPECT_EQ(ax(), dos::kErrAccessDenied) << "the directory bit cannot be set";
}

TEST_F(Directories, ADirectoryIsRenamedWithWhatItHolds) {
    tree.file("old/inside.txt", "kept");
    put(kSecondText, "NEW");
    state.sreg[kES] = psp;
    state.setReg16(kEDI, kSecondText);
    callWithText(0x5600, "old");
    ASSERT_FALSE(carry()) << ax();
    EXPECT_EQ(hostFile("NEW/inside.txt"), "kept");
    EXPECT_FALSE(std::filesystem::exists(tree.path("old")));
    // The target lies inside the directory being moved, so carrying it out would cut the tree off
    // from its own parent. The file inside must still be at its old place after the refusal.
    put(kSecondText, "NEW\\DEEPER");
    callWithText(0x5600, "NEW");
    EXPECT_TRUE(carry()) << "not into itself";
    EXPECT_TRUE(std::filesystem::exists(tree.path("NEW/inside.txt")));
}

TEST_F(Directories, FindFillsTheTransferAreaInTheProgramsMemory) {
    tree.file("one.txt", "1");
    tree.file("two.txt", "22");
    tree.file("three.doc");
    tree.directory("dir");
    EXPECT_EQ(findAll("*.TXT", 0, psp, 0x0800), (std::vector<std::string>{"ONE.TXT", "TWO.TXT"}));
    // The search has already failed with no more files, yet the area still holds its last match,
    // TWO.TXT. The attribute is at 15h and the size at 1Ah.
    EXPECT_EQ(memory().read8(psp, 0x0800 + 0x15), 0x20) << "an archive file";
    EXPECT_EQ(memory().read16(psp, 0x0800 + 0x1A), 2) << "TWO.TXT's size";
    // Attribute 10h adds directories to the ordinary files: three files and DIR make four.
    EXPECT_EQ(findAll("*.*", 0x10, psp, 0x0800).size(), 4u);
    // 2Fh returns the address in ES:BX, so ES is changed by the call and compared with the segment
    // given to 1Ah.
    call(0x2F00);
    EXPECT_EQ(state.sreg[kES], psp);
    EXPECT_EQ(state.reg16(kEBX), 0x0800);
    callWithText(0x4E00, "none.*", 0);
    EXPECT_TRUE(carry());
}

TEST_F(Directories, ATransferAreaAtTheSegmentsEndWraps) {
    tree.file("wrap.txt");
    const std::uint16_t segment = 0x6000;
    // The area starts 16 bytes before the segment's end, so its name field at 1Eh falls past it:
    // FFF0h + 1Eh is 1000Eh, which wraps to 000Eh.
    EXPECT_EQ(findAll("WRAP.TXT", 0, segment, 0xFFF0), (std::vector<std::string>{"WRAP.TXT"}));
    EXPECT_EQ(memory().read8(segment, 0x000E), 'W') << "at offset 000Eh of the same segment";
    // A segment 1000h higher starts 64 KiB further on, which is where a write that carried past
    // FFFFh instead of wrapping would have put the name.
    EXPECT_EQ(memory().read8(static_cast<std::uint16_t>(segment + 0x1000), 0x000E), 0) << "not in the next";
}

TEST_F(Directories, TwoTransferAreasKeepTwoSearches) {
    tree.file("a1.txt");
    tree.file("a2.txt");
    tree.file("b1.dat");
    tree.file("b2.dat");
    // Each 4Fh must go on with the search that belongs to the transfer area set at that moment. If
    // the kernel kept one search for all, the first 4Fh below would continue "*.DAT", the search
    // begun last.
    call(0x1A00, 0, 0, 0x0800);
    callWithText(0x4E00, "*.TXT", 0);
    call(0x1A00, 0, 0, 0x0900);
    callWithText(0x4E00, "*.DAT", 0);
    call(0x1A00, 0, 0, 0x0800);
    call(0x4F00);
    EXPECT_EQ(textAt(0x0800 + 0x1E), "A2.TXT");
    call(0x1A00, 0, 0, 0x0900);
    call(0x4F00);
    EXPECT_EQ(textAt(0x0900 + 0x1E), "B2.DAT");
}

TEST_F(Directories, FreeSpaceOfDrives) {
    call(0x3600, 0, 0, 0);
    EXPECT_EQ(ax(), 64) << "sectors a cluster";
    EXPECT_EQ(state.reg16(kECX), 512);
    // BX and DX count clusters, here of 64 * 512 = 32768 bytes. The amount free depends on the
    // host, so only its relation to the total is checked.
    EXPECT_LE(state.reg16(kEBX), state.reg16(kEDX)) << "free within total";
    call(0x3600, 0, 0, 1);
    EXPECT_EQ(ax(), 0xFFFF) << "A: holds no medium";
    call(0x3600, 0, 0, 9);
    EXPECT_EQ(ax(), 0xFFFF) << "no drive I:";
}

}  // namespace
