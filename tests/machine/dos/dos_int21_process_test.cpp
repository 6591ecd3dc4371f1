// INT 21h's processes: memory from the arena the program owns, its end
// with an exit code, a child run with 4Bh that hands its parent's registers
// back with its code, the PSP and the extended error.
#include "kernel_fixture.h"
#include "machine/dos/dos_loader.h"

namespace {

using namespace kernel_test;

// A segment number, counted in paragraphs of 16 bytes: A000h * 16 is 655360. Subtracting psp from
// it gives the most paragraphs that the program's block can have.
constexpr std::uint16_t kTopOfMemory = 0xA000;  // 640 KiB

// The program starts out owning all the memory up to the top, so a test that allocates or runs a
// child has to call shrinkTo first. Both helpers point ES at psp and leave it there.
class Process : public Kernel {
protected:
    // Gives the .COM program back all but `paragraphs` of its block.
    void shrinkTo(std::uint16_t paragraphs) {
        state.sreg[kES] = psp;
        // 4Ah takes the block in ES and its new size in BX. The program's block begins at its PSP,
        // so psp names it.
        call(0x4A00, paragraphs);
        ASSERT_FALSE(carry()) << ax();
    }
    // 4Bh 00h for `path` with the tail " X", the parameter block at kBuffer.
    void exec(const std::string& path) {
        memory().write16(psp, kBuffer, 0);  // the parent's environment
        // The words at 2 and 4 are the offset and segment of the command tail. The tail starts
        // with its length, which counts the space and the X but not the CR after them.
        memory().write16(psp, kBuffer + 2, kSecondText);
        memory().write16(psp, kBuffer + 4, psp);
        memory().write8(psp, kSecondText, 2);
        memory().write8(psp, kSecondText + 1, ' ');
        memory().write8(psp, kSecondText + 2, 'X');
        memory().write8(psp, kSecondText + 3, 0x0D);
        state.sreg[kES] = psp;
        callWithText(0x4B00, path, 0, kBuffer);
    }
};

TEST_F(Process, AComProgramMustGiveMemoryBackBeforeAllocating) {
    call(0x4800, 0x100);
    EXPECT_TRUE(carry());
    EXPECT_EQ(ax(), dos::kErrInsufficientMemory);
    EXPECT_EQ(state.reg16(kEBX), 0) << "the program holds it all";
    shrinkTo(0x1000);
    // No block can have FFFFh paragraphs, so this request fails on purpose to learn the largest
    // free size from BX. Asking for exactly that size must then succeed.
    call(0x4800, 0xFFFF);
    EXPECT_EQ(ax(), dos::kErrInsufficientMemory);
    const std::uint16_t largest = state.reg16(kEBX);
    EXPECT_GT(largest, 0x8000);
    call(0x4800, largest);
    ASSERT_FALSE(carry());
    const std::uint16_t block = ax();
    // The paragraph before a block is its header, with the owner's PSP at offset 1 and the size at
    // offset 3.
    EXPECT_EQ(memory().read16(static_cast<std::uint16_t>(block - 1), 1), psp) << "owned by the program";
    state.sreg[kES] = block;
    call(0x4900);
    EXPECT_FALSE(carry());
    // One paragraph into the block, which has just been freed, is not the start of any block, so
    // it must not be taken for one.
    state.sreg[kES] = static_cast<std::uint16_t>(block + 1);
    call(0x4900);
    EXPECT_TRUE(carry());
    EXPECT_EQ(ax(), dos::kErrInvalidBlock) << "no block starts there";
}

TEST_F(Process, ResizeBeyondMemoryTellsTheMost) {
    shrinkTo(0x1000);
    state.sreg[kES] = psp;
    call(0x4A00, 0xFFFF);
    EXPECT_TRUE(carry());
    EXPECT_EQ(ax(), dos::kErrInsufficientMemory);
    // The most is counted from the PSP to the top of memory. It includes what shrinkTo gave back,
    // since the free memory right behind the block can be joined to it again.
    EXPECT_EQ(state.reg16(kEBX), kTopOfMemory - psp);
    state.sreg[kES] = 0x1234;
    call(0x4A00, 0x10);
    EXPECT_EQ(ax(), dos::kErrInvalidBlock);
}

TEST_F(Process, ThePspAndItsFields) {
    EXPECT_EQ(call(0x6200).reg16(kEBX), psp);
    EXPECT_EQ(call(0x5100).reg16(kEBX), psp);
    // The table has one byte for each handle; handles that share an entry number share the open
    // file, and FFh marks a free place.
    EXPECT_EQ(memory().read8(psp, dos::kPspHandles + 0), 0);
    EXPECT_EQ(memory().read8(psp, dos::kPspHandles + 1), 0) << "0-2: the console";
    EXPECT_EQ(memory().read8(psp, dos::kPspHandles + 5), 0xFF) << "free";
    const std::uint16_t env = memory().read16(psp, dos::kPspEnvironment);
    EXPECT_EQ(dos::readEnvironment(memory(), env).front(), "COMSPEC=C:\\COMMAND.COM");
}

TEST_F(Process, ExitEndsWithTheCode) {
    struct Case {
        std::uint16_t ax;
        bool viaInt20;
        int code;
    };
    for (const Case& c :
         {Case{0x4C07, false, 7}, Case{0x4CFF, false, 255}, Case{0x0000, false, 0}, Case{0x0000, true, 0}}) {
        // A program that has ended cannot end again, so each case needs a new kernel and program.
        // Without this the exit code of the case before could pass for the new one.
        SetUp();
        EXPECT_FALSE(kernel->ended());
        state.setReg16(kEAX, c.ax);
        if (c.viaInt20)
            kernel->int20(state);
        else
            kernel->int21(state);
        EXPECT_TRUE(kernel->ended()) << std::hex << c.ax;
        EXPECT_EQ(kernel->exitCode(), c.code) << std::hex << c.ax;
    }
}

TEST_F(Process, StayingResidentKeepsWhatItAsksFor) {
    // AL is the exit code and DX the number of paragraphs to keep. The block is cut to 20h
    // paragraphs but not freed, so its owner stays the same.
    call(0x3109, 0, 0, 0x0020);
    EXPECT_TRUE(kernel->ended());
    EXPECT_EQ(kernel->exitCode(), 9);
    EXPECT_EQ(memory().read16(static_cast<std::uint16_t>(psp - 1), 1), psp) << "still the program's";
    EXPECT_EQ(memory().read16(static_cast<std::uint16_t>(psp - 1), 3), 0x20) << "cut to what it keeps";
}

TEST_F(Process, SetPspIsThePspGot) {
    // The value is taken as it is, though no PSP was built at 4321h, and both functions that ask
    // for the PSP return it.
    call(0x5000, 0x4321);
    EXPECT_EQ(call(0x6200).reg16(kEBX), 0x4321);
    EXPECT_EQ(call(0x5100).reg16(kEBX), 0x4321);
}

TEST_F(Process, ExtendedErrorRepeatsTheLastFailure) {
    callWithText(0x3D00, "missing.txt");
    call(0x5900);
    EXPECT_EQ(ax(), dos::kErrFileNotFound);
    // Byte register 7 is BH, which holds the error class, while AX holds the code.
    EXPECT_EQ(state.reg8(7), 8) << "class: not found";
    // A second failure of another kind replaces the first. It fails because the program still owns
    // all the memory.
    call(0x4800, 0xFFFF);
    call(0x5900);
    EXPECT_EQ(ax(), dos::kErrInsufficientMemory);
    EXPECT_EQ(state.reg8(7), 1) << "class: out of resource";
}

TEST_F(Process, AChildRunsAndHandsItsCodeToItsParent) {
    // These bytes are loaded and compared but not executed; the test makes the child's exit call
    // itself further down.
    tree.file("CHILD.COM", std::string("\xB8\x2A\x4C\xCD\x21", 5));  // mov ax,4C2Ah; int 21h
    shrinkTo(0x1000);
    // The parent's registers get values that are easy to recognise, so that the checks after the
    // child's end show they were restored and not left over from the child.
    state.sreg[kCS] = 0xF000;  // where the entry stub's IRET follows the trap
    state.eip = 0x0204;
    state.sreg[kSS] = psp;
    state.setReg16(kESP, 0xFFF8);
    state.setReg16(kEBP, 0xBEEF);
    exec("child.com");
    ASSERT_FALSE(carry()) << ax();
    const std::uint16_t child = call(0x6200).reg16(kEBX);
    EXPECT_NE(child, psp);
    // The IRET after the service starts the child: its frame is on the child's stack.
    EXPECT_EQ(state.sreg[kCS], 0xF000);
    EXPECT_EQ(state.sreg[kSS], child);
    // The frame takes three words, IP, CS and flags, from FFF8h up. The IRET removes them and
    // leaves the child with SP at FFFEh.
    EXPECT_EQ(state.reg16(kESP), 0xFFFE - 6);
    EXPECT_EQ(memory().read16(child, 0xFFF8), 0x0100) << "IP";
    EXPECT_EQ(memory().read16(child, 0xFFFA), child) << "CS";
    EXPECT_EQ(memory().read8(child, 0x100), 0xB8);
    EXPECT_EQ(memory().read16(child, dos::kPspParent), psp);
    // The tail is copied to 80h of the child's PSP with its length first, so the space is at 81h
    // and the X at 82h.
    EXPECT_EQ(memory().read8(child, 0x80), 2);
    EXPECT_EQ(memory().read8(child, 0x82), 'X');
    const std::uint16_t env = memory().read16(child, dos::kPspEnvironment);
    EXPECT_NE(env, memory().read16(psp, dos::kPspEnvironment)) << "a copy of the parent's";
    EXPECT_EQ(dos::readEnvironment(memory(), env),
              dos::readEnvironment(memory(), memory().read16(psp, dos::kPspEnvironment)));

    // The current PSP is the child's now, so this exit ends the child and goes back to the
    // registers saved when it was started.
    call(0x4C2A);
    EXPECT_FALSE(kernel->ended()) << "only the child ended";
    EXPECT_FALSE(carry());
    EXPECT_EQ(state.sreg[kCS], 0xF000);
    EXPECT_EQ(state.eip, 0x0204u);
    EXPECT_EQ(state.sreg[kSS], psp);
    EXPECT_EQ(state.reg16(kESP), 0xFFF8);
    EXPECT_EQ(state.reg16(kEBP), 0xBEEF);
    EXPECT_EQ(call(0x6200).reg16(kEBX), psp);
    // AL is the child's exit code and AH how it ended, with 0 for a normal end. Reading it clears
    // it, so the second call gives 0.
    EXPECT_EQ(call(0x4D00).reg16(kEAX), 0x002A);
    EXPECT_EQ(call(0x4D00).reg16(kEAX), 0x0000) << "given once";
    // The child's memory is free again.
    call(0x4800, 0xFFFF);
    // What is left is the memory above the program's 1000h paragraphs, less one for the free
    // block's header. The number comes out only if both the child's block and its environment were
    // freed and joined into one.
    EXPECT_EQ(state.reg16(kEBX), kTopOfMemory - psp - 0x1000 - 1);
}

TEST_F(Process, ExecRefusals) {
    tree.file("CHILD.COM", "\xC3");
    tree.file("BAD.EXE", "MZ\x01");
    struct Case {
        const char* path;
        bool shrink;
        std::uint16_t error;
    };
    // The first case names a good file and fails only because the program has not given memory
    // back. The .EXE has its MZ mark but ends after three bytes, far short of a header.
    for (const Case& c :
         {Case{"child.com", false, dos::kErrInsufficientMemory},
          Case{"missing.com", true, dos::kErrFileNotFound},
          Case{"nodir\\child.com", true, dos::kErrPathNotFound}, Case{"bad.exe", true, dos::kErrBadFormat}}) {
        // Gives the case a program that owns all the memory again, so an earlier shrink cannot
        // carry over.
        SetUp();
        if (c.shrink) shrinkTo(0x1000);
        exec(c.path);
        EXPECT_TRUE(carry()) << c.path;
        EXPECT_EQ(ax(), c.error) << c.path;
        // A refused start must leave the parent as the current program.
        EXPECT_EQ(call(0x6200).reg16(kEBX), psp) << c.path;
    }
}

// 4B03h: the image at the segment the block names, an .EXE's module
// relocated by the block's factor; nothing runs and no memory is taken.
TEST_F(Process, AnOverlayIsLoadedWhereTheCallerSays) {
    tree.file("OVL.BIN", "overlay bytes");
    // An .EXE of one relocation at module offset 2, whose word holds 0005h.
    std::string exe(32, '\0');
    exe[0] = 'M';
    exe[1] = 'Z';
    // The word at 2 is the number of bytes in the last page and the word at 4 the number of pages,
    // so one page with 36 bytes is the whole file.
    exe[2] = 36;  // 32 header bytes + 4 module bytes
    exe[4] = 1;
    exe[6] = 1;    // one relocation
    exe[8] = 2;    // two header paragraphs
    exe[24] = 28;  // the table at 1Ch
    exe[28] = 2;   // offset 2, segment 0
    // The length is given because the last byte is a NUL, which a plain literal would lose. The
    // word at module offset 2 is 0005h, and adding 1000h gives 1005h, stored as 05h 10h.
    exe += std::string("\x90\x90\x05\x00", 4);
    tree.file("OVL.EXE", exe);
    struct Case {
        const char* file;
        std::uint16_t relocation;
        std::vector<std::uint8_t> expected;
    };
    // The first file has no MZ mark, so its bytes are loaded unchanged and the relocation factor
    // has no effect on them.
    const Case cases[] = {
        {"ovl.bin", 0x1000, {'o', 'v', 'e', 'r'}},
        {"ovl.exe", 0x1000, {0x90, 0x90, 0x05, 0x10}},
    };
    for (const Case& c : cases) {
        // For an overlay the block has just two words: the segment to load at and the relocation
        // factor. The second case loads over the first at 7000h.
        memory().write16(psp, kBuffer, 0x7000);
        memory().write16(psp, kBuffer + 2, c.relocation);
        state.sreg[kES] = psp;
        callWithText(0x4B03, c.file, 0, kBuffer);
        ASSERT_FALSE(carry()) << c.file << ": " << ax();
        EXPECT_EQ(dos::readBytes(memory(), 0x7000, 0, 4), c.expected) << c.file;
        EXPECT_EQ(call(0x6200).reg16(kEBX), psp) << "nothing runs";
    }
}

}  // namespace
