// textdemo end to end, headless: the window over the flower background, the
// text typed into the edit box, and the white screen that prints its length
// and the text in lines of 40 characters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_session.h"

namespace {

using namespace program_tests;

// A text of n characters in which every 40-character chunk differs from its
// neighbours; no blanks, so the script's `type` line keeps every character.
std::string typedText(int n) {
    // The alphabet has 62 characters, not a divisor of 40, so the chunks start at shifting places:
    // index 0 is 'a', 40 is 'O', and 80 wraps to 18, 's'. A chunk printed twice or out of turn
    // beside its neighbour therefore shows.
    static const std::string alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string text;
    for (int i = 0; i < n; ++i) text += alphabet[static_cast<std::size_t>(i) % alphabet.size()];
    return text;
}

// The function-local static runs the lambda once per process, and later calls get the same path.
// That matters because copy_file without options throws when the target already exists.
fs::path flowerDisk() {
    static const fs::path disk = [] {
        auto dir = fixtureDirectory("textdemo");
        fs::create_directories(dir / "images");
        fs::copy_file(fs::path(KVIS_SOURCE_DIR) / "data" / "images" / "flower16.bmp",
                      dir / "images" / "flower16.bmp");
        return dir;
    }();
    return disk;
}

// typed and kept differ only when the text overruns the box: 1005 characters typed leave 40 * 25 =
// 1000.
struct TypedCase {
    const char* name;
    int typed;           // characters typed
    int kept;            // characters the 40 x 25 box holds
    const char* leave;   // the action that leaves the box
    const char* golden;  // the result screen's reference, or null
};

// GoogleTest finds this by argument-dependent lookup and shows the case name in messages instead
// of the struct's raw bytes.
void PrintTo(const TypedCase& c, std::ostream* os) {
    *os << c.name;
}

class Textdemo : public ::testing::TestWithParam<TypedCase> {};

// The window stage, in order, straight after the chooser's clear of the screen.
void expectWindowStage(const Session& s) {
    std::vector<TraceRequest> tail;
    // The first background request starts the tail; after that every request is kept, so tail is a
    // suffix of the trace.
    for (const auto& r : s.trace)
        if (!tail.empty() || r.function() == kBackground) tail.push_back(r);
    // The checks below index up to tail[7]. A failed ASSERT leaves only this function, and the
    // calling test goes on.
    ASSERT_GE(tail.size(), 8u);
    // The request just before the background: with 20 requests and a tail of 12, index 7. It needs
    // at least one request ahead of the tail.
    const auto& clear = s.trace[s.trace.size() - tail.size() - 1];
    EXPECT_EQ(clear.line, "0x64 AX=1001 BX=0000 CX=0000 DX=0280 SI=0000 DI=01E0 ES=FFFF");
    const auto& background = tail[0];
    EXPECT_EQ(background.function(), kBackground) << background.line;
    EXPECT_EQ(background.sent.at("AX"), "3E01") << background.line;
    EXPECT_EQ(background.word("DI"), 3) << background.line;
    EXPECT_EQ(background.word("DX"), -1) << background.line;
    EXPECT_EQ(background.text("ES:SI"), "images\\flower16.bmp");
    EXPECT_EQ(background.answerWord("BX"), 0) << "the flower was drawn";
    EXPECT_EQ(tail[1].line, "0x64 AH=2F BX=000A CX=000A DX=0000");
    EXPECT_EQ(tail[2].line, "0x64 AH=2D DX=0000");
    const auto& window = tail[3];
    EXPECT_EQ(window.function(), kWindow) << window.line;
    EXPECT_EQ(window.word("BX"), 100);
    EXPECT_EQ(window.word("CX"), 50);
    EXPECT_EQ(window.word("DX"), 550);
    EXPECT_EQ(window.word("DI"), 450);
    EXPECT_EQ(window.text("ES:SI"), "Select font");
    const char* instructions[2] = {"Klick into edit box and start to enter some text ",
                                   "Press TAB or klick outside to leave edit box"};
    for (int k = 0; k < 2; ++k) {
        const auto& text = tail[static_cast<std::size_t>(4 + k)];
        EXPECT_EQ(text.function(), kText) << text.line;
        EXPECT_EQ(text.word("BX"), 120) << text.line;
        EXPECT_EQ(text.word("CX"), 90 + 20 * k) << text.line;
        // The low byte carries the colour, 0x0C = 12; the result screen's texts keep the high byte
        // 0x0B with colour 0.
        EXPECT_EQ(text.word("DI"), 0x0B0C) << "colour 12 in the window: " << text.line;
        EXPECT_EQ(text.text("ES:SI"), instructions[k]);
    }
    const auto& editBox = tail[6];
    EXPECT_EQ(editBox.function(), kEditBox) << editBox.line;
    EXPECT_EQ(editBox.sent.at("AX"), "1A01") << editBox.line;
    EXPECT_EQ(editBox.word("BX"), 120);
    EXPECT_EQ(editBox.word("CX"), 140);
    EXPECT_EQ(editBox.word("DX"), 40);
    EXPECT_EQ(editBox.word("DI"), 25);
    EXPECT_EQ(editBox.text("ES:SI"), "") << "the edit text starts empty";
    EXPECT_EQ(tail[7].function(), kWaitEvent) << tail[7].line;
}

TEST_P(Textdemo, PrintsTheLengthAndTheTextInLinesOfForty) {
    const auto& c = GetParam();
    // The window is shot before anything is typed, so one reference picture serves cases with
    // different texts.
    std::string script = "pick 220 160 1\nshot window.png\n";
    // With nothing to type the script gets no `type` line at all, rather than one without text.
    if (c.typed > 0) script += "type " + typedText(c.typed) + "\n";
    script += std::string(c.leave) + "\nshot result.png\nkey SPACE\n";
    auto s = runSession("textdemo", c.name, flowerDisk(), script);
    ASSERT_EQ(s.run.exitCode, 0) << s.report();
    EXPECT_EQ(s.run.out, "");
    EXPECT_EQ(s.run.err, "");
    expectWindowStage(s);

    // After the wait: the white screen, the length line, the chunks, text mode.
    const auto tail = s.after(kWaitEvent);
    // Rounds up to whole lines: 0 gives 0, 40 gives 1, 41 gives 2 and 1000 gives 25.
    const int chunks = (c.kept + 39) / 40;
    // White screen, length line, chunks, text mode: 41 characters make 5 requests. It must stop
    // the test on a mismatch, as the loop below indexes by chunks.
    ASSERT_EQ(static_cast<int>(tail.size()), 1 + 1 + chunks + 1);
    EXPECT_EQ(tail[0].line, "0x64 AX=1001 BX=0000 CX=0000 DX=0280 SI=000F DI=01E0 ES=FFFF");
    // typedText(n) is a prefix of any longer typedText, so this is also the right expectation when
    // the box drops the excess.
    const std::string kept = typedText(c.kept);
    // Pass 0 is the length line and pass k the k-th chunk, hence chunks + 1 passes; an empty text
    // still has its length line.
    for (int k = 0; k <= chunks; ++k) {
        const auto& line = tail[static_cast<std::size_t>(1 + k)];
        EXPECT_EQ(line.function(), kText) << line.line;
        EXPECT_EQ(line.word("BX"), 10) << line.line;
        EXPECT_EQ(line.word("DI"), 0x0B00) << "colour 0 on the white screen: " << line.line;
        if (k == 0) {
            EXPECT_EQ(line.word("CX"), 10) << line.line;
            EXPECT_EQ(line.text("ES:SI"), "Length of text entered:  " + std::to_string(c.kept));
        } else {
            // Chunk 1 stands at 35 and chunk 25 at 395.
            EXPECT_EQ(line.word("CX"), 20 + 15 * k) << line.line;
            // substr clips at the end of the text: for 41 characters, chunk 2 starts at 40 and
            // holds one character.
            EXPECT_EQ(line.text("ES:SI"), kept.substr(static_cast<std::size_t>(40 * (k - 1)), 40))
                << "chunk " << k;
        }
    }
    EXPECT_EQ(tail.back().line, "0x64 AX=0A00 BX=FFFF -> AX=0000 CX=0050 DX=0019");

    if (c.golden) {
        expectMatchesGolden(s.shot("window.png"), "textdemo_window.png");
        expectMatchesGolden(s.shot("result.png"), c.golden);
    }
}

// The lengths sit on the edges of the line arithmetic: no line, one full line, one character over,
// a full box and five past it. The click at 600, 460 lies beyond the 550 and 450 of the window
// request.
INSTANTIATE_TEST_SUITE_P(Typed, Textdemo,
                         ::testing::Values(TypedCase{"Nothing", 0, 0, "key TAB", nullptr},
                                           TypedCase{"Forty", 40, 40, "key TAB", nullptr},
                                           TypedCase{"FortyOne", 41, 41, "key TAB", nullptr},
                                           TypedCase{"Hundred", 100, 100, "key TAB", "textdemo_100.png"},
                                           TypedCase{"FullBox", 1000, 1000, "key TAB", "textdemo_1000.png"},
                                           TypedCase{"PastTheFullBox", 1005, 1000, "key TAB", nullptr},
                                           TypedCase{"ClickOutside", 45, 45, "click 600 460", nullptr}),
                         [](const ::testing::TestParamInfo<TypedCase>& p) {
                             // GoogleTest requires these names to be unique and made of letters,
                             // digits or underscores, which binds the name of any new case.
                             return std::string(p.param.name);
                         });

}  // namespace
