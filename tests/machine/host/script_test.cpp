// Script lines as the machine reads them: line ends, blank lines, the
// byte-order mark, and the script file itself.
#include "machine/host/script.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/temp_tree.h"

namespace {

// The line numbers of the actions a script text holds, or the error.
struct Parsed {
    // Stays empty when the text was refused, and also when it holds no action; error tells the two
    // apart.
    std::vector<int> lines;
    std::string error;
};

// Reduces a script to the line numbers of its actions, which is enough to show how the text was
// split: a miscounted line end shifts every number after it.
Parsed parse(const std::string& text) {
    auto result = machine::Script::parse("s.txt", text);
    Parsed parsed;
    if (!result) {
        parsed.error = result.error();
        return parsed;
    }
    auto& script = result.value();
    // nextAtWait() hands out the current action and advance() moves past it; without the advance
    // the loop would not end. A null pointer marks the end of the script.
    for (const machine::ScriptAction* a; (a = script.nextAtWait()) != nullptr; script.advance())
        parsed.lines.push_back(a->line);
    return parsed;
}

struct LineCase {
    const char* what;
    std::string text;
    std::vector<int> actionLines;
};

TEST(ScriptLines, WhiteSpaceOnlyLinesAreBlankAndEveryLineEndCounts) {
    const LineCase cases[] = {
        {"vertical tab", "\v\nclick 1 2\n", {2}},
        {"form feed", "\f\nclick 1 2\n", {2}},
        {"mixed white space", " \t\v\f \nclick 1 2\n", {2}},
        {"CR CR LF", "click 1 2\r\r\nclick 3 4\r\n", {1, 3}},
        {"lone CR", "click 1 2\rclick 3 4\r\rclick 5 6", {1, 2, 4}},
        {"CR LF", "click 1 2\r\n\r\nclick 3 4\r\n", {1, 3}},
        {"byte-order mark",
         "\xEF\xBB\xBF"
         "click 1 2\n",
         {1}},
        {"byte-order mark alone", "\xEF\xBB\xBF", {}},
        {"byte-order mark, then a blank line", "\xEF\xBB\xBF\r\nclick 1 2", {2}},
        {"white space inside a line", "click\t1\v2\f\n", {1}},
        {"comment after white space", "\v# note\nclick 1 2\n", {2}},
    };
    for (const auto& c : cases) {
        const Parsed parsed = parse(c.text);
        // Checked as well as the numbers, since a refused text would also give an empty list and
        // could pass for the mark that stands alone.
        EXPECT_EQ(parsed.error, "") << c.what;
        EXPECT_EQ(parsed.lines, c.actionLines) << c.what;
    }
}

TEST(ScriptLines, AByteOrderMarkElsewhereIsPartOfTheLine) {
    // The literal is split after the mark because a hex escape takes in every hex digit that
    // follows, and the c of "click" is one.
    const Parsed parsed = parse(
        "click 1 2\n\xEF\xBB\xBF"
        "click 1 2\n");
    EXPECT_EQ(parsed.error,
              "script s.txt line 2: unknown action: \xEF\xBB\xBF"
              "click 1 2");
}

TEST(ScriptFile, OnlyARegularFileOfAtMostTheLimitIsRead) {
    kvis_test::TempTree tree;
    tree.file("ok.txt", "click 1 2\n");
    tree.directory("dir");
    // A plain open of a fifo for reading blocks until a writer comes, and none does here, so
    // load() has to turn it away without waiting.
    mkfifo(tree.path("fifo").c_str(), 0600);
    tree.file("big.txt");
    // Growing the file with truncate fills it with NUL bytes without writing them. One byte over
    // the limit must be refused, while limit.txt, exactly at it, must be read.
    truncate(tree.path("big.txt").c_str(), static_cast<off_t>(machine::kMaxScriptBytes) + 1);
    tree.file("limit.txt");
    truncate(tree.path("limit.txt").c_str(), static_cast<off_t>(machine::kMaxScriptBytes));

    EXPECT_TRUE(machine::Script::load(tree.path("ok.txt")).ok());
    // A file of NUL bytes at the limit is read (and fails as a line, not a file).
    auto atLimit = machine::Script::load(tree.path("limit.txt"));
    ASSERT_FALSE(atLimit.ok());
    EXPECT_NE(atLimit.error().find("line 1: unknown action"), std::string::npos);

    // Whole messages are compared. The size is spelled out, 16 * 1024 * 1024 = 16777216, so a
    // change of kMaxScriptBytes needs a change here too.
    const struct {
        std::string path;
        std::string error;
    } refused[] = {
        {tree.path("dir"), "script " + tree.path("dir") + ": not a regular file"},
        {tree.path("fifo"), "script " + tree.path("fifo") + ": not a regular file"},
        {"/dev/zero", "script /dev/zero: not a regular file"},
        {tree.path("big.txt"), "script " + tree.path("big.txt") + ": larger than 16777216 bytes"},
        {tree.path("missing"), "script " + tree.path("missing") + ": No such file or directory"},
    };
    for (const auto& r : refused) {
        auto loaded = machine::Script::load(r.path);
        ASSERT_FALSE(loaded.ok()) << r.path;
        EXPECT_EQ(loaded.error(), r.error);
    }
}

}  // namespace

namespace {

// Trailing blanks and tabs are cut but spaces inside the name stay: "shot my screen.png " gives
// "my screen.png". A name of blanks alone is the same as none and is refused.
TEST(ScriptShot, TheFileNameEndsWhereItsLastVisibleCharacterDoes) {
    const struct {
        std::string line;
        std::string file;  // empty: refused
    } cases[] = {
        {"shot a.png", "a.png"},
        {"shot a.png  \t", "a.png"},
        {"shot my screen.png ", "my screen.png"},
        {"shot x", "x"},
        {"shot    ", ""},
        {"shot", ""},
    };
    for (const auto& c : cases) {
        auto result = machine::Script::parse("s.txt", c.line + "\n");
        // The refused lines end here, since there is no script to ask for an action.
        if (c.file.empty()) {
            ASSERT_FALSE(result) << c.line;
            EXPECT_NE(result.error().find("shot needs a file name"), std::string::npos) << result.error();
            continue;
        }
        ASSERT_TRUE(result) << c.line << ": " << result.error();
        const machine::ScriptAction* action = result.value().nextAtWait();
        ASSERT_NE(action, nullptr) << c.line;
        EXPECT_EQ(action->file, c.file) << c.line;
    }
}

}  // namespace

namespace {

// The pointer, wheel and pause actions, as a recording writes them.
TEST(ScriptPointerActions, ReadWithTheirNumbersAndRefusedOutOfRange) {
    using Kind = machine::ScriptAction::Kind;
    // Fields that an action does not use are listed as 0 and are compared too, so "wait 0" must
    // leave x, y and steps at 0. The wheel's 100 and the wait's 3600000 are the largest values
    // taken.
    const struct {
        std::string line;
        Kind kind;
        int x, y, steps, ms;
        int modifiers = 0;
    } good[] = {
        {"click 1 2 SHIFT", Kind::Click, 1, 2, 0, 0, machine::kModShift},
        {"down 3 4 SHIFT+CTRL+ALT", Kind::Down, 3, 4, 0, 0,
         machine::kModShift | machine::kModCtrl | machine::kModAlt},
        {"down 10 20", Kind::Down, 10, 20, 0, 0},
        {"up 30 40", Kind::Up, 30, 40, 0, 0},
        {"move 5 6", Kind::Move, 5, 6, 0, 0},
        {"wheel 7 8 -3", Kind::Wheel, 7, 8, -3, 0},
        {"wheel 7 8 100", Kind::Wheel, 7, 8, 100, 0},
        {"wait 0", Kind::Wait, 0, 0, 0, 0},
        {"wait 3600000", Kind::Wait, 0, 0, 0, 3600000},
    };
    for (const auto& c : good) {
        auto result = machine::Script::parse("s.txt", c.line + "\n");
        ASSERT_TRUE(result) << c.line << ": " << result.error();
        const machine::ScriptAction* a = result.value().nextAtWait();
        ASSERT_NE(a, nullptr) << c.line;
        EXPECT_EQ(a->kind, c.kind) << c.line;
        EXPECT_EQ(a->x, c.x) << c.line;
        EXPECT_EQ(a->y, c.y) << c.line;
        EXPECT_EQ(a->steps, c.steps) << c.line;
        EXPECT_EQ(a->ms, c.ms) << c.line;
        EXPECT_EQ(a->modifiers, c.modifiers) << c.line;
    }
    // The numbers lie just outside the ranges: 0 and 101 for the wheel, -1 and 3600001 for the
    // wait. Modifiers must be whole, in capitals and known, and "up" takes none, as they belong to
    // the press.
    for (const char* bad : {"click 1 2 SHIFT+", "click 1 2 shift", "down 1 2 META", "up 1 2 SHIFT", "down 10",
                            "up 1 2 3", "move x 2", "wheel 1 2 0", "wheel 1 2 101", "wheel 1 2", "wait -1",
                            "wait 3600001", "wait", "wait 1 2"}) {
        auto result = machine::Script::parse("s.txt", std::string(bad) + "\n");
        ASSERT_FALSE(result) << bad;
        EXPECT_NE(result.error().find("s.txt line 1: expected"), std::string::npos) << result.error();
    }
}

}  // namespace

namespace {

// A NUL byte would cut a file name or a text short where the host reads it:
// refused in every action, with the line's number.
TEST(ScriptNul, RefusedInEveryAction) {
    // Each length is given because a string made from a bare literal would stop at the first NUL:
    // "key \0" needs its 5 to keep the byte.
    for (const std::string& line :
         {std::string("shot a.png\0.txt", 14), std::string("type ab\0c", 10), std::string("key \0", 5),
          std::string("click 1 2\0", 10), std::string("wait 10\0", 8)}) {
        auto result = machine::Script::parse("s.txt", "key a\n" + line + "\n");
        ASSERT_FALSE(result) << line;
        EXPECT_EQ(result.error().rfind("script s.txt line 2: a NUL byte is part of no action: ", 0), 0u)
            << result.error();
    }
}

}  // namespace
