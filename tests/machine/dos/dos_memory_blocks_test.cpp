// DOS's memory arena: first-fit allocation, release, resize with the
// largest size on failure, joined free neighbours, and a destroyed chain
// reported rather than followed.
#include "machine/dos/dos_memory_blocks.h"

#include <gtest/gtest.h>

#include "machine/dos/dos_error.h"

namespace {

using machine::Memory;
using machine::dos::MemoryBlocks;
namespace dos = machine::dos;

// Runs the block arena over real guest memory and checks both the returned codes and the control
// blocks themselves. Each block is one control paragraph followed by its data, and callers hold
// the data's segment, so a block's control lies at that segment minus one. The fixture lays out
// one free block before each test; take() then allocates from the bottom up, which is why the
// tests can compute segments in advance. A code of 0 means success.
constexpr std::uint16_t kFirst = 0x1000;
constexpr std::uint16_t kTop = 0x2000;  // 0FFFh paragraphs free at the start

class Arena : public ::testing::Test {
protected:
    void SetUp() override { blocks.reset(kFirst, kTop); }
    // EXPECT is used because ASSERT cannot return from a function with a result.
    std::uint16_t take(std::uint16_t paragraphs, std::uint16_t owner = 0x0500) {
        std::uint16_t segment = 0, largest = 0;
        EXPECT_EQ(blocks.allocate(paragraphs, owner, segment, largest), 0) << paragraphs << " paragraphs";
        return segment;
    }
    Memory memory;
    MemoryBlocks blocks{memory};
};

TEST_F(Arena, ControlBlocksLieInMemoryAsDosKeepsThem) {
    const std::uint16_t a = take(0x10);
    EXPECT_EQ(a, kFirst + 1);
    EXPECT_EQ(memory.read8(kFirst, 0), 'M');
    EXPECT_EQ(memory.read16(kFirst, 1), 0x0500) << "owner";
    EXPECT_EQ(memory.read16(kFirst, 3), 0x10) << "size";
    const std::uint16_t rest = kFirst + 1 + 0x10;
    EXPECT_EQ(memory.read8(rest, 0), 'Z');
    EXPECT_EQ(memory.read16(rest, 1), 0) << "free";
    // The remainder's control is at 1011h, so its size is 2000h - 1011h - 1 = FEEh; the two
    // controls and both sizes add up to the arena's 1000h paragraphs.
    EXPECT_EQ(memory.read16(rest, 3), kTop - rest - 1);
    EXPECT_TRUE(blocks.intact());
}

TEST_F(Arena, AllocationFailsWithTheLargestFreeBlock) {
    struct Case {
        std::uint16_t request;
        std::uint16_t error;
        std::uint16_t largest;
    };
    // One paragraph goes to the control block. Asking for exactly this much must succeed without
    // room for a second control; FFFFh is the usual DOS way to ask how much is free.
    const std::uint16_t all = kTop - kFirst - 1;
    for (const Case& c :
         {Case{all, 0, 0}, Case{static_cast<std::uint16_t>(all + 1), dos::kErrInsufficientMemory, all},
          Case{0xFFFF, dos::kErrInsufficientMemory, all}}) {
        blocks.reset(kFirst, kTop);
        std::uint16_t segment = 0, largest = 0;
        EXPECT_EQ(blocks.allocate(c.request, 0x500, segment, largest), c.error) << std::hex << c.request;
        if (c.error != 0) {
            EXPECT_EQ(largest, c.largest) << std::hex << c.request;
        }
        EXPECT_TRUE(blocks.intact());
    }
}

TEST_F(Arena, FirstFitReusesAFreedHoleAndJoinsNeighbours) {
    const std::uint16_t a = take(0x10);
    const std::uint16_t b = take(0x20);
    const std::uint16_t c = take(0x30);
    EXPECT_EQ(blocks.release(b), 0);
    EXPECT_EQ(take(0x08), b) << "the first hole that fits";
    EXPECT_EQ(blocks.release(a), 0);
    EXPECT_EQ(blocks.release(b), 0);
    // a, b's 8 and the rest of b's hole joined: 10h + 1 + 8 + 1 + 17h = 31h.
    EXPECT_EQ(take(0x31), a);
    EXPECT_EQ(blocks.sizeOf(c), 0x30);
    EXPECT_TRUE(blocks.intact());
}

TEST_F(Arena, ReleaseAndResizeRefuseWhatIsNoBlock) {
    const std::uint16_t a = take(0x10);
    std::uint16_t largest = 0;
    // In turn: a segment inside a block, one below the arena, and the control paragraph itself in
    // place of the data after it.
    for (std::uint16_t segment : {std::uint16_t(a + 1), std::uint16_t(0x0100), std::uint16_t(kFirst)}) {
        EXPECT_EQ(blocks.release(segment), dos::kErrInvalidBlock) << std::hex << segment;
        EXPECT_EQ(blocks.resize(segment, 4, largest), dos::kErrInvalidBlock) << std::hex << segment;
    }
}

TEST_F(Arena, ResizeShrinksGrowsAndTellsTheMostOnFailure) {
    const std::uint16_t a = take(0x100);
    const std::uint16_t b = take(0x100);
    std::uint16_t largest = 0;
    EXPECT_EQ(blocks.resize(a, 0x40, largest), 0);
    EXPECT_EQ(blocks.sizeOf(a), 0x40);
    // Growing to FFh leaves a single paragraph before b, just the control of a free block of size
    // 0. It can still be absorbed, so the most a can have is 100h.
    EXPECT_EQ(blocks.resize(a, 0xFF, largest), 0) << "into the part it gave back";
    EXPECT_EQ(blocks.resize(a, 0x101, largest), dos::kErrInsufficientMemory) << "b is in the way";
    EXPECT_EQ(largest, 0x100) << "a's own 0FFh and the one free paragraph before b";
    EXPECT_EQ(blocks.sizeOf(a), 0xFF) << "a failed resize changes nothing";
    EXPECT_EQ(blocks.sizeOf(b), 0x100);
    const std::uint16_t tail = kTop - b - 0x100 - 1;  // the free block after b
    // Joining the free block also gains its control paragraph, hence the 1: 100h + 1 + DFDh =
    // EFEh, and b at 1102h then ends exactly at 2000h.
    EXPECT_EQ(blocks.resize(b, static_cast<std::uint16_t>(0x100 + 1 + tail), largest), 0)
        << "b takes all after it";
    EXPECT_EQ(blocks.largestFree(), 0);
    EXPECT_TRUE(blocks.intact());
}

TEST_F(Arena, AProgramsEndFreesWhatItOwns) {
    take(0x10, 0x0600);
    take(0x10, 0x0700);
    take(0x10, 0x0600);
    blocks.releaseOwnedBy(0x0600);
    std::uint16_t segment = 0, largest = 0;
    // The freed first block fits exactly and is found first, while the block of owner 0700h
    // between the two freed ones must survive at 1012h.
    EXPECT_EQ(blocks.allocate(0x10, 0x800, segment, largest), 0);
    EXPECT_EQ(segment, kFirst + 1);
    EXPECT_EQ(blocks.ownerOf(kFirst + 1 + 0x11), 0x0700);
}

TEST_F(Arena, ADestroyedChainIsReportedNotFollowed) {
    const std::uint16_t a = take(0x10);
    take(0x10);
    memory.write8(static_cast<std::uint16_t>(a + 0x10), 0, 'X');  // the second block's control
    std::uint16_t segment = 0, largest = 0;
    // The request does not fit the first block, so the search has to reach the damaged control.
    EXPECT_EQ(blocks.allocate(0x100, 0x500, segment, largest), dos::kErrBlocksDestroyed);
    EXPECT_EQ(blocks.release(a + 0x11), dos::kErrBlocksDestroyed);
    EXPECT_FALSE(blocks.intact());
    // A size that runs past the top is as broken.
    blocks.reset(kFirst, kTop);
    take(0x10);
    // 1001h + F000h is 10001h, which wraps to 0001h in 16 bits; a comparison made in 16 bits would
    // take that for a place below the top.
    memory.write16(kFirst, 3, 0xF000);
    EXPECT_EQ(blocks.allocate(0x100, 0x500, segment, largest), dos::kErrBlocksDestroyed);
}

}  // namespace
