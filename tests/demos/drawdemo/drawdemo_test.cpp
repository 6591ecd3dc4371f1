// drawdemo end to end, headless with the steady clock: the line phase and
// the pixel phase as the driver trace shows them, and the final screen.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/program_session.h"

namespace {

using namespace program_tests;

struct ModeCase {
    const char* name;
    int chooserRow;
    int width;
    int height;
    int pairs;  // (H - 6) / 2
};

void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << c.name;
}

class Drawdemo : public ::testing::TestWithParam<ModeCase> {};

constexpr int kPixels = 5 * 32001;

// Lines travel as BX, CX to DX, DI in colour SI. Both lines of every pair, full width from x = 1, rows i and
// bottom - i, colour i mod 15; nothing else among the line requests.
void expectLinePhase(const Session& s, const ModeCase& c) {
    const auto lines = s.requests(kLine);
    ASSERT_EQ(static_cast<int>(lines.size()), 2 * c.pairs);
    std::set<int> rows;
    int invisiblePairs = 0;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const int pair = static_cast<int>(k / 2) + 1;
        const int row = k % 2 == 0 ? pair : c.height - 1 - pair;
        const auto& line = lines[k];
        EXPECT_EQ(line.word("BX"), 1) << line.line;
        EXPECT_EQ(line.word("CX"), row) << line.line;
        EXPECT_EQ(line.word("DX"), c.width - 1) << line.line;
        EXPECT_EQ(line.word("DI"), row) << line.line;
        EXPECT_EQ(line.word("SI"), pair % 15) << line.line;
        EXPECT_EQ(line.word("ES"), -1) << line.line;
        rows.insert(row);
        if (k % 2 == 0 && line.word("SI") == 0) ++invisiblePairs;
    }
    EXPECT_EQ(invisiblePairs, c.pairs / 15) << "every 15th pair in colour 0";
    EXPECT_EQ(rows.count(0), 0u);
    EXPECT_EQ(rows.count(c.height - 1), 0u);
    // The rows between the halves stay empty: four of them for an even height.
    int emptyMiddle = 0;
    for (int row = c.pairs + 1; row <= c.height - 2 - c.pairs; ++row) {
        EXPECT_EQ(rows.count(row), 0u) << "row " << row;
        ++emptyMiddle;
    }
    EXPECT_EQ(emptyMiddle, 4);
}

void expectClear(const TraceRequest& box, const ModeCase& c) {
    EXPECT_EQ(box.function(), kBox) << box.line;
    EXPECT_EQ(box.word("BX"), 0) << box.line;
    EXPECT_EQ(box.word("CX"), 0) << box.line;
    EXPECT_EQ(box.word("DX"), c.width) << box.line;
    EXPECT_EQ(box.word("DI"), c.height) << box.line;
    EXPECT_EQ(box.word("SI"), 0) << "colour 0: " << box.line;
}

void expectBackToText(const TraceRequest& last) {
    EXPECT_EQ(last.function(), kSetMode) << last.line;
    EXPECT_EQ(last.word("BX"), -1) << last.line;
}

TEST_P(Drawdemo, WithoutAKeyItDrawsEveryPixelThenWaits) {
    const auto& c = GetParam();
    auto disk = fixtureDirectory(std::string("drawdemo-") + c.name);
    auto s = runSession("drawdemo", c.name, disk,
                        "pick 220 160 " + std::to_string(c.chooserRow) + "\nshot end.png\nkey SPACE\n");
    ASSERT_EQ(s.run.exitCode, 0) << s.report();
    EXPECT_EQ(s.run.out, "");
    EXPECT_EQ(s.run.err, "");
    expectLinePhase(s, c);

    // After the last line: the clear, every pixel, and the return to text mode.
    const auto tail = s.after(kLine);
    ASSERT_EQ(static_cast<int>(tail.size()), 1 + kPixels + 1);
    expectClear(tail.front(), c);
    expectBackToText(tail.back());

    testing_support::RgbImage expected;
    expected.width = c.width;
    expected.height = c.height;
    expected.pixels.assign(static_cast<std::size_t>(c.width * c.height), 0);
    std::set<int> colours;
    bool onTheFarEdge = false;
    for (int k = 1; k <= kPixels; ++k) {
        const auto& pixel = tail[static_cast<std::size_t>(k)];
        ASSERT_EQ(pixel.function(), kPutPixel) << pixel.line;
        const int x = pixel.word("BX"), y = pixel.word("CX"), colour = pixel.word("SI");
        ASSERT_TRUE(x >= 0 && x <= c.width && y >= 0 && y <= c.height && colour >= 0 && colour <= 15)
            << pixel.line;
        ASSERT_EQ(pixel.word("ES"), -1) << pixel.line;
        colours.insert(colour);
        if (x == c.width || y == c.height)
            onTheFarEdge = true;
        else
            expected.pixels[static_cast<std::size_t>(y * c.width + x)] = vgaColour(colour);
    }
    EXPECT_EQ(colours.size(), 16u) << "colours 0 to 15 all occur";
    EXPECT_TRUE(onTheFarEdge) << "x = W or y = H occurs and is handed over";

    // The screen is the cleared screen with exactly the requested pixels.
    testing_support::RgbImage image;
    ASSERT_TRUE(testing_support::readPng(s.shot("end.png").string(), image));
    EXPECT_EQ(testing_support::differingPixels(image, expected), 0);
    expectMatchesGolden(s.shot("end.png"), std::string("drawdemo_") + c.name + ".png");
}

TEST_P(Drawdemo, AKeyWaitingFromTheStartEndsItAfterOnePixel) {
    const auto& c = GetParam();
    auto disk = fixtureDirectory(std::string("drawdemo-key-") + c.name);
    auto s = runSession("drawdemo", std::string("key-") + c.name, disk,
                        "pick 220 160 " + std::to_string(c.chooserRow) + "\nkey SPACE\n");
    ASSERT_EQ(s.run.exitCode, 0) << s.report();
    EXPECT_EQ(s.run.out, "");
    EXPECT_EQ(s.run.err, "");
    // The lines are still drawn in full, and the clear follows the pause.
    expectLinePhase(s, c);
    const auto tail = s.after(kLine);
    ASSERT_EQ(tail.size(), 3u);
    expectClear(tail[0], c);
    EXPECT_EQ(tail[1].function(), kPutPixel) << tail[1].line;
    expectBackToText(tail[2]);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, Drawdemo, ::testing::Values(ModeCase{"480", 1, 640, 480, 237}, ModeCase{"600", 3, 800, 600, 297}),
    [](const ::testing::TestParamInfo<ModeCase>& p) { return std::string(p.param.name); });

}  // namespace
