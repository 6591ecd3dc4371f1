// The loader: a .COM and an MZ .EXE image placed with their PSP and
// environment, the header's relocations and allocation applied, the FCBs
// parsed from the tail, and the files DOS would refuse refused with their
// one-line reason and memory left as it was.
#include "machine/dos/dos_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "machine/dos/dos_guest_memory.h"

namespace {

using machine::Memory;
using namespace machine::dos;

constexpr std::uint16_t kFirst = 0x0A00;
constexpr std::uint16_t kTop = 0xA000;

// An MZ file: a header of `headerParagraphs`, its relocations, then `module`.
struct Exe {
    std::vector<std::uint8_t> module;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> relocations;  // offset, segment
    // The allocations count paragraphs beyond the module, and a maxAlloc of 0xFFFF asks for all
    // there is. cs and ss are relative to the module's first paragraph; the loader adds the
    // segment it chose.
    std::uint16_t minAlloc = 0, maxAlloc = 0xFFFF, ss = 0, sp = 0x100, cs = 0, ip = 0;
    // Four paragraphs are 64 bytes, enough for the 1Ch fixed bytes and nine relocations of four
    // bytes each.
    std::uint16_t headerParagraphs = 4;

    std::vector<std::uint8_t> bytes() const {
        // Room for the fields even where the header claims less (a broken one).
        std::vector<std::uint8_t> file(
            std::max<std::size_t>(headerParagraphs * 16u, 0x1C + relocations.size() * 4), 0);
        // Words are stored low byte first, as the 8086 reads them; at() throws if a field would
        // fall outside the header.
        auto put = [&](std::size_t at, std::uint16_t v) {
            file.at(at) = static_cast<std::uint8_t>(v);
            file.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
        };
        const std::size_t size = file.size() + module.size();
        file.at(0) = 'M';
        file.at(1) = 'Z';
        // The size is split into the bytes used in the last 512-byte page and the number of pages,
        // rounded up. A 40h header with a 200h module is 576 bytes: 64 in the last page, 2 pages.
        // An exact multiple stores 0, which means a full last page.
        put(2, static_cast<std::uint16_t>(size % 512));
        put(4, static_cast<std::uint16_t>((size + 511) / 512));
        put(6, static_cast<std::uint16_t>(relocations.size()));
        put(8, headerParagraphs);
        put(10, minAlloc);
        put(12, maxAlloc);
        put(14, ss);
        put(16, sp);
        put(20, ip);
        put(22, cs);
        // The relocation table follows the fixed fields directly, so the loop below writes its
        // first entry at 1Ch, offset before segment.
        put(24, 0x1C);
        for (std::size_t i = 0; i < relocations.size(); ++i) {
            put(0x1C + i * 4, relocations[i].first);
            put(0x1C + i * 4 + 2, relocations[i].second);
        }
        file.insert(file.end(), module.begin(), module.end());
        return file;
    }
};

class Loader : public ::testing::Test {
protected:
    void SetUp() override { blocks.reset(kFirst, kTop); }
    // The path ends in .EXE for every image, yet the .COM tests expect the .COM layout: the
    // content decides the format, not the name. Only drives 1 (A) and 3 (C) exist, which the FCB
    // test relies on for its AX values.
    machine::Result<LoadedProgram> load(std::vector<std::uint8_t> image, std::string tail = "") {
        LoadRequest request;
        request.dosPath = "C:\\TOOLS\\PROG.EXE";
        request.image = std::move(image);
        request.commandTail = std::move(tail);
        LoadContext context;
        context.parentPsp = 0x0123;
        context.variables = {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\"};
        context.driveExists = [](std::uint8_t drive) { return drive == 1 || drive == 3; };
        return loadProgram(memory, blocks, request, context);
    }
    std::string text(std::uint16_t segment, std::uint16_t offset) {
        return readAsciiz(memory, segment, offset, 200).value_or("<none>");
    }
    Memory memory;
    // Declared after memory, since members are initialised in order and the arena is built on that
    // memory.
    MemoryBlocks blocks{memory};
};

TEST_F(Loader, ComProgramGetsItsPspStackAndAllMemory) {
    auto loaded = load({0xB4, 0x4C, 0xCD, 0x21}, " hello");
    ASSERT_TRUE(loaded) << loaded.error();
    const std::uint16_t psp = loaded->psp;
    EXPECT_EQ(loaded->cs, psp);
    EXPECT_EQ(loaded->ss, psp);
    EXPECT_EQ(loaded->ip, 0x100);
    EXPECT_EQ(loaded->sp, 0xFFFE);
    EXPECT_EQ(memory.read16(psp, 0xFFFE), 0) << "a RET leads to PSP:0000";
    // The instruction's bytes are CD 20, which read as a little-endian word give 20CDh.
    EXPECT_EQ(memory.read16(psp, 0x00), 0x20CD) << "INT 20h";
    EXPECT_EQ(memory.read8(psp, 0x100), 0xB4);
    EXPECT_EQ(memory.read8(psp, 0x103), 0x21);
    EXPECT_EQ(memory.read16(psp, kPspTopOfMemory), kTop);
    EXPECT_EQ(memory.read16(psp, kPspParent), 0x0123);
    EXPECT_EQ(memory.read16(psp, kPspEnvironment), loaded->environment);
    // The count includes the leading space but not the closing carriage return: six characters lie
    // at 81h to 86h and the 0Dh follows at 87h.
    EXPECT_EQ(memory.read8(psp, 0x80), 6);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(memory.data() + Memory::linear(psp, 0x81)), 6),
              " hello");
    EXPECT_EQ(memory.read8(psp, 0x87), 0x0D);
    EXPECT_EQ(blocks.ownerOf(psp), psp);
    // The environment is a block of its own, owned by the new program, so that releasing by owner
    // frees it together with the PSP's block.
    EXPECT_EQ(blocks.ownerOf(loaded->environment), psp);
    EXPECT_EQ(blocks.largestFree(), 0) << "a .COM program owns all free memory";
    EXPECT_TRUE(blocks.intact());
}

TEST_F(Loader, EnvironmentHoldsTheVariablesThenOneThenTheProgramsPath) {
    auto loaded = load({0xC3});
    ASSERT_TRUE(loaded) << loaded.error();
    const std::uint16_t env = loaded->environment;
    EXPECT_EQ(text(env, 0), "COMSPEC=C:\\COMMAND.COM");
    // The first variable has 22 characters and its terminator, so the second starts at 23; that
    // one takes 8 + 1 bytes and ends the list at 32. The word 1 follows at 33 and the path at 35.
    EXPECT_EQ(text(env, 23), "PATH=C:\\");
    EXPECT_EQ(memory.read8(env, 32), 0) << "the empty string that ends the variables";
    EXPECT_EQ(memory.read16(env, 33), 1);
    EXPECT_EQ(text(env, 35), "C:\\TOOLS\\PROG.EXE");
    EXPECT_EQ(readEnvironment(memory, env),
              (std::vector<std::string>{"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\"}));
}

TEST_F(Loader, FcbsAreParsedFromTheTail) {
    struct Case {
        std::string tail;
        std::string fcb1, fcb2;
        std::uint8_t drive1, drive2;
        std::uint16_t ax;
    };
    // AL reports the first FCB's drive and AH the second's, FFh meaning that it does not exist: b:
    // in second place gives FF00h, q: in first place 00FFh. Drive 0 stands for no drive given.
    // Long names are cut to 8 and 3 characters, and '*' fills the rest of its field with '?'.
    const Case cases[] = {
        {"", "           ", "           ", 0, 0, 0x0000},
        {" a:foo.txt *.c", "FOO     TXT", "????????C  ", 1, 0, 0x0000},
        {" readme.md b:x", "README  MD ", "X          ", 0, 2, 0xFF00},
        {" q:longername.text", "LONGERNATEX", "           ", 17, 0, 0x00FF},
    };
    for (const Case& c : cases) {
        blocks.reset(kFirst, kTop);
        auto loaded = load({0xC3}, c.tail);
        ASSERT_TRUE(loaded) << c.tail;
        const auto fcb1 = readBytes(memory, loaded->psp, kPspFcb1, 12);
        const auto fcb2 = readBytes(memory, loaded->psp, kPspFcb2, 12);
        EXPECT_EQ(std::string(fcb1.begin() + 1, fcb1.end()), c.fcb1) << "'" << c.tail << "'";
        EXPECT_EQ(std::string(fcb2.begin() + 1, fcb2.end()), c.fcb2) << "'" << c.tail << "'";
        EXPECT_EQ(fcb1[0], c.drive1) << "'" << c.tail << "'";
        EXPECT_EQ(fcb2[0], c.drive2) << "'" << c.tail << "'";
        EXPECT_EQ(loaded->ax, c.ax) << "'" << c.tail << "'";
    }
}

TEST_F(Loader, ExeIsRelocatedAndStartsWhereItsHeaderSays) {
    Exe exe;
    exe.module.assign(0x40, 0x90);
    exe.module[0x10] = 0x34;  // a word 1234h at 0000:0010, and 0001:0002 (= 0012h) holding 0002h
    exe.module[0x11] = 0x12;
    exe.module[0x12] = 0x02;
    exe.module[0x13] = 0x00;
    // Two ways to address a word: 0000:0010 is byte 10h, and 0001:0002 is 1 * 16 + 2 = 12h. An
    // implementation that ignored the segment part would patch byte 2 instead.
    exe.relocations = {{0x0010, 0x0000}, {0x0002, 0x0001}};
    exe.cs = 0x0001;
    exe.ip = 0x0004;
    exe.ss = 0x0003;
    exe.sp = 0x0200;
    exe.minAlloc = 0x40;
    exe.maxAlloc = 0x80;
    auto loaded = load(exe.bytes());
    ASSERT_TRUE(loaded) << loaded.error();
    // The module starts 10h paragraphs after the PSP, which is 100h bytes long; this is the
    // segment added to each relocated word and to cs and ss.
    const auto base = static_cast<std::uint16_t>(loaded->psp + 0x10);
    EXPECT_EQ(memory.read16(base, 0x10), static_cast<std::uint16_t>(0x1234 + base));
    EXPECT_EQ(memory.read16(base, 0x12), static_cast<std::uint16_t>(0x0002 + base));
    EXPECT_EQ(memory.read16(base, 0x00), 0x9090) << "the module, without its header";
    EXPECT_EQ(loaded->cs, base + 1);
    EXPECT_EQ(loaded->ip, 4);
    EXPECT_EQ(loaded->ss, base + 3);
    EXPECT_EQ(loaded->sp, 0x200);
    // PSP + module (4 paragraphs) + the maximum allocation.
    EXPECT_EQ(blocks.sizeOf(loaded->psp), 0x10 + 4 + 0x80);
    EXPECT_EQ(memory.read16(loaded->psp, kPspTopOfMemory), loaded->psp + 0x10 + 4 + 0x80);
}

TEST_F(Loader, ExeTakesWhatIsFreeBetweenItsMinimumAndMaximum) {
    std::uint16_t hog = 0, largest = 0;
    // The arena has 95FFh free paragraphs at first; the hog and one more control block leave 5FEh,
    // well above the minimum but far below the maximum.
    ASSERT_EQ(blocks.allocate(0x9000, 0x50, hog, largest), 0);
    const std::uint16_t free = blocks.largestFree();
    Exe exe;
    exe.module.assign(0x20, 0);
    exe.minAlloc = 0x100;
    exe.maxAlloc = 0xFFFF;
    auto loaded = load(exe.bytes());
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_GE(blocks.sizeOf(loaded->psp), 0x10 + 2 + 0x100);
    EXPECT_EQ(blocks.largestFree(), 0) << "all that was free, " << std::hex << free;
}

TEST_F(Loader, RefusesWhatDosCouldNotLoadAndLeavesMemoryAsItWas) {
    Exe tooBig;
    tooBig.module.assign(0x20, 0);
    // More paragraphs than the whole arena spans (A000h - 0A00h = 9600h).
    tooBig.minAlloc = 0xA000;
    Exe outside;
    outside.module.assign(0x20, 0);
    // The word's low byte is the module's last, 1Fh, and its high byte would be at 20h, one past
    // the end.
    outside.relocations = {{0x001F, 0x0000}};
    Exe farOutside = outside;
    // Segment 1000h is 10000h bytes into the module, so an offset of 0 alone does not make the
    // entry valid.
    farOutside.relocations = {{0x0000, 0x1000}};
    Exe noHeader;
    noHeader.module.assign(0x20, 0);
    noHeader.headerParagraphs = 1;  // 16 bytes cannot hold the header
    Exe longModule;
    longModule.module.assign(0x200, 0);
    auto truncatedModule = longModule.bytes();
    // The header still claims 240h bytes while 140h remain.
    truncatedModule.resize(truncatedModule.size() - 0x100);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> image;
        std::string reason;
    };
    // In the last row the image is one byte too long: FF01h bytes plus the 100h of the PSP make
    // 10001h, just over a segment.
    const Case cases[] = {
        {"header cut short", {'M', 'Z', 0x10, 0x00, 0x01}, "truncated executable header"},
        {"header too small", noHeader.bytes(), "invalid executable header"},
        {"module cut short", truncatedModule, "truncated executable image"},
        {"minimum beyond memory", tooBig.bytes(), "too large for memory"},
        {"relocation across the end", outside.bytes(), "relocation outside the image"},
        {"relocation far beyond", farOutside.bytes(), "relocation outside the image"},
        {".COM over 64 KiB", std::vector<std::uint8_t>(0xFF01, 0x90), "too large for a .COM program"},
    };
    for (const Case& c : cases) {
        blocks.reset(kFirst, kTop);
        const std::uint16_t before = blocks.largestFree();
        auto loaded = load(c.image);
        ASSERT_FALSE(loaded) << c.name;
        EXPECT_EQ(loaded.error(), c.reason) << c.name;
        // The fresh arena is one free block, so a block left allocated by the refused load, such
        // as an environment, would lower this figure.
        EXPECT_EQ(blocks.largestFree(), before) << c.name;
        EXPECT_TRUE(blocks.intact()) << c.name;
    }
}

TEST_F(Loader, ComInLittleMemoryPutsItsStackAtTheTopOfItsBlock) {
    std::uint16_t hog = 0, largest = 0;
    // Leaves 801h free paragraphs for the environment and the program together, so the program's
    // block stays under the 1000h paragraphs of a full segment.
    ASSERT_EQ(blocks.allocate(static_cast<std::uint16_t>(kTop - kFirst - 1 - 0x800 - 2), 0x50, hog, largest),
              0);
    auto loaded = load({0xC3});
    ASSERT_TRUE(loaded) << loaded.error();
    const std::uint16_t size = blocks.sizeOf(loaded->psp);
    ASSERT_LT(size, 0x1000);
    // The stack starts at the last word inside the block, not at FFFEh, which would lie outside
    // it. A block of 7F0h paragraphs, for example, gives 7EFEh.
    EXPECT_EQ(loaded->sp, size * 16 - 2);
}

TEST_F(Loader, HostileHeadersAreLoadedOrRefusedWithTheArenaIntact) {
    std::mt19937 random(1994);
    for (int trial = 0; trial < 2000; ++trial) {
        // Lengths from 0 to 599 include images too short for the signature or for the fixed header
        // fields.
        std::vector<std::uint8_t> image(random() % 600);
        for (auto& byte : image) byte = static_cast<std::uint8_t>(random());
        if (image.size() >= 2) {
            image[0] = 'M';
            image[1] = 'Z';
        }
        // Small fields now and then, so that some headers get past the first checks.
        if (image.size() >= 0x1C && trial % 2 == 0) {
            // Clearing the high bytes keeps the fields small: one or two pages, up to three
            // relocations, a header of two to five paragraphs. The allocations, cs, ss and the
            // relocations themselves stay random.
            image[3] = 0;
            image[5] = 0;
            image[4] = static_cast<std::uint8_t>(1 + random() % 2);
            image[7] = 0;
            image[6] = static_cast<std::uint8_t>(random() % 4);
            image[9] = 0;
            image[8] = static_cast<std::uint8_t>(2 + random() % 4);
            image[25] = 0;
            image[24] = 0x1C;
        }
        blocks.reset(kFirst, kTop);
        const std::uint16_t before = blocks.largestFree();
        auto loaded = load(image);
        EXPECT_TRUE(blocks.intact()) << "trial " << trial;
        if (!loaded) {
            // Either outcome is accepted, but a refusal must give back whatever it had taken.
            EXPECT_EQ(blocks.largestFree(), before) << "trial " << trial << ": " << loaded.error();
        }
    }
}

}  // namespace
