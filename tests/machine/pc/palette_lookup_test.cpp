// The palette lookup's cached answers, which dithering reads for every
// pixel: a cell not looked up yet is unsettled, and so is a cell whose
// nearest entry is not that of a palette colour lying in it, so that the
// colour can still be given its own entry; every other cell is settled on
// its nearest entry.
#include "machine/pc/palette_lookup.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "machine/pc/palette.h"

namespace {

struct AnswerCase {
    int entries;
    std::uint32_t colour;
    std::size_t nearest;
    bool holdsOtherEntry;
};

TEST(PaletteLookup, AnswersMarkCellsNotLookedUpAndCellsHoldingAnotherEntry) {
    const std::vector<AnswerCase> cases{
        {256, 0x555555, 22, true},   // entry 8's cell is nearest to grey 22
        {256, 0x2D3541, 247, true},  // entry 246's cell, nearest to 247
        {256, 0xCC3333, 4, false},   // no palette colour in the cell
        {256, 0xAA5500, 6, false},   // a palette colour taking its cell's entry
        {16, 0x555555, 8, false},    // in 16 colours, grey is its cell's entry
    };
    using machine::PaletteLookup;
    for (const AnswerCase& c : cases) {
        PaletteLookup lookup;
        lookup.reset(machine::standardVgaPalette(), c.entries);
        const std::size_t cell = PaletteLookup::cellOf(c.colour);
        EXPECT_FALSE(PaletteLookup::settled(lookup.answers()[cell])) << std::hex << c.colour << " before";
        const PaletteLookup::Answer answer = lookup.answerOf(cell);
        EXPECT_EQ(PaletteLookup::entryOf(answer), c.nearest)
            << c.entries << " entries, colour " << std::hex << c.colour;
        EXPECT_EQ(lookup.holdsOtherEntry(cell), c.holdsOtherEntry) << std::hex << c.colour;
        EXPECT_EQ(PaletteLookup::settled(lookup.answers()[cell]), !c.holdsOtherEntry) << std::hex << c.colour;
        EXPECT_EQ(lookup.nearestEntry(c.colour),
                  static_cast<std::uint32_t>(c.nearest) << 24 | machine::standardVgaPalette()[c.nearest])
            << std::hex << c.colour;
    }
}

// A reset forgets what was looked up under the palette before.
TEST(PaletteLookup, ResetForgetsTheAnswers) {
    machine::PaletteLookup lookup;
    lookup.reset(machine::standardVgaPalette(), 256);
    const std::size_t cell = machine::PaletteLookup::cellOf(0xCC3333);
    ASSERT_EQ(lookup.nearestIndexOfCell(cell), 4u);
    std::array<std::uint32_t, 256> blackButNine{};
    blackButNine[9] = 0xCC3333;
    lookup.reset(blackButNine, 16);
    EXPECT_FALSE(machine::PaletteLookup::settled(lookup.answers()[cell]));
    EXPECT_EQ(lookup.nearestIndexOfCell(cell), 9u);
}

}  // namespace
