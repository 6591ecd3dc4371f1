// Short names for host names: fitting names, case twins, long names,
// characters DOS refuses, code-page characters, leading dots, and that the
// result is unique and independent of the host's listing order.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "machine/dos/dos_short_names.h"

namespace {

using machine::dos_names::assignShortNames;

struct Case {
    std::vector<std::string> hostNames;
    std::vector<std::string> expected;  // aligned with hostNames
};

std::string show(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) out += "\"" + n + "\" ";
    return out;
}

TEST(ShortNames, TableOfDirectories) {
    const std::vector<Case> cases = {
        {{"README.TXT"}, {"README.TXT"}},
        {{"readme.txt"}, {"README.TXT"}},
        {{"Makefile"}, {"MAKEFILE"}},
        // A name that is already a short name keeps it; its case twin moves.
        {{"readme.txt", "README.TXT"}, {"README~1.TXT", "README.TXT"}},
        // Two twins with neither exact: byte order of the host names decides.
        {{"readme.txt", "Readme.txt"}, {"README~1.TXT", "README.TXT"}},
        // A host file literally named like a generated name keeps it.
        {{"longfilename.txt", "LONGFI~1.TXT"}, {"LONGFI~2.TXT", "LONGFI~1.TXT"}},
        {{"page.html"}, {"PAGE~1.HTM"}},
        {{"archive.tar.gz"}, {"ARCHIV~1.GZ"}},
        {{"a b.txt"}, {"AB~1.TXT"}},
        {{"x+y=z.c"}, {"X_Y_Z~1.C"}},
        {{"[x].txt"}, {"_X_~1.TXT"}},
        {{"foo."}, {"FOO~1"}},
        {{".bashrc"}, {"BASHRC~1"}},
        {{".hidden.txt"}, {"HIDDEN~1.TXT"}},
        {{"..."}, {"_~1"}},
        // Code page 850 letters are kept as upper-case bytes: é -> É (0x90).
        {{"café.txt"}, {"CAF\x90~1.TXT"}},
        {{"Ärger"},
         {"\x8E"
          "RGER~1"}},
        // Characters the code page lacks, and bytes that are not UTF-8.
        {{"日本.txt"}, {"__~1.TXT"}},
        {{"\xff\xfe.dat"}, {"__~1.DAT"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(assignShortNames(c.hostNames), c.expected) << "host names: " << show(c.hostNames);
}

// Names sharing a base take the tails from ~1 up, in an order fixed by the
// names themselves (not alphabetical; IndependentOfHostOrder pins it down).
TEST(ShortNames, NamesSharingABaseTakeTailsFromOne) {
    std::vector<std::string> got =
        assignShortNames({"longfilename.txt", "longfilenames.txt", "long file.txt"});
    EXPECT_EQ(std::set<std::string>(got.begin(), got.end()),
              (std::set<std::string>{"LONGFI~1.TXT", "LONGFI~2.TXT", "LONGFI~3.TXT"}));
}

TEST(ShortNames, TailsPastNineShortenTheBase) {
    std::vector<std::string> names;
    for (int i = 1; i <= 11; ++i) names.push_back("abcdefghij" + std::to_string(i) + ".txt");
    std::set<std::string> got;
    for (const auto& s : assignShortNames(names)) got.insert(s);
    std::set<std::string> expected;
    for (int i = 1; i <= 9; ++i) expected.insert("ABCDEF~" + std::to_string(i) + ".TXT");
    expected.insert("ABCDE~10.TXT");
    expected.insert("ABCDE~11.TXT");
    EXPECT_EQ(got, expected);
}

// Names made to collide in every way the rules know.
std::vector<std::string> awkwardNames() {
    std::vector<std::string> names;
    for (int i = 0; i < 300; ++i) {
        std::string n = std::to_string(i);
        names.push_back("report" + n + ".document");
        names.push_back("Report" + n + ".document");
        names.push_back("r" + n + ".txt");
        names.push_back("R" + n + ".TXT");
        names.push_back(".r" + n);
        names.push_back("é" + n + " x.txt");
    }
    names.push_back("REPORT~1.DOC");
    names.push_back("REPORT~2.DOC");
    return names;
}

TEST(ShortNames, UniqueValidAndUpperCase) {
    std::vector<std::string> names = awkwardNames();
    std::vector<std::string> shortNames = assignShortNames(names);
    std::set<std::string> seen;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& s = shortNames[i];
        EXPECT_TRUE(machine::dos_names::isValidShortName(s)) << names[i] << " -> " << s;
        EXPECT_EQ(machine::dos_names::upperCaseCp850(s), s) << names[i];
        EXPECT_TRUE(seen.insert(s).second) << names[i] << " -> duplicate " << s;
    }
}

TEST(ShortNames, IndependentOfHostOrder) {
    std::vector<std::string> names = awkwardNames();
    std::vector<std::string> first = assignShortNames(names);
    std::map<std::string, std::string> expected;
    for (std::size_t i = 0; i < names.size(); ++i) expected[names[i]] = first[i];

    std::mt19937 random(12345);
    for (int round = 0; round < 3; ++round) {
        std::shuffle(names.begin(), names.end(), random);
        std::vector<std::string> again = assignShortNames(names);
        for (std::size_t i = 0; i < names.size(); ++i)
            ASSERT_EQ(again[i], expected[names[i]]) << "round " << round << ", " << names[i];
    }
}

// "\xHH" as the byte HH; everything else as it stands.
std::string unescaped(const std::string& text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "\\x") == 0 && i + 4 <= text.size()) {
            bytes += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

// Directories whose short names were written down from an earlier, slower
// implementation of the same rules: the names must not change with the code.
TEST(ShortNames, GeneratedDirectoriesKeepTheirShortNames) {
    std::ifstream table(KVIS_SOURCE_DIR "/tests/fixtures/short_names/generated_directories.txt");
    ASSERT_TRUE(table) << "the table of generated directories is missing";
    std::vector<Case> directories(1);
    for (std::string line; std::getline(table, line);) {
        if (line.starts_with("#")) continue;
        if (line.empty()) {
            if (!directories.back().hostNames.empty()) directories.emplace_back();
            continue;
        }
        const std::size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        directories.back().hostNames.push_back(unescaped(line.substr(0, tab)));
        directories.back().expected.push_back(unescaped(line.substr(tab + 1)));
    }
    if (directories.back().hostNames.empty()) directories.pop_back();
    ASSERT_GE(directories.size(), 20u);
    std::size_t largest = 0;
    for (const Case& directory : directories) {
        largest = std::max(largest, directory.hostNames.size());
        const std::vector<std::string> got = assignShortNames(directory.hostNames);
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i], directory.expected[i]) << "host name " << directory.hostNames[i];
    }
    EXPECT_GT(largest, 300u) << "no directory large enough to share a base among hundreds of names";
}

TEST(ShortNames, UpperCaseOfCodePageInput) {
    // é (0x82) -> É (0x90), ä (0x84) -> Ä (0x8E); ß (0xE1) has no capital.
    EXPECT_EQ(machine::dos_names::upperCaseCp850("caf\x82.txt"), "CAF\x90.TXT");
    EXPECT_EQ(machine::dos_names::upperCaseCp850("\x84\xE1"), "\x8E\xE1");
}

}  // namespace
