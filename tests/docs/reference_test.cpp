// The documents keep up with the code: every procedure that
// client/kvis_client.h declares has its section in docs/reference.md and its
// man(3) page in the build; kvis(7) names every setting and every script
// action that docs/machine.md lists; and every file that README.md,
// examples/README.md and docs/*.md link to or show exists.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;
const fs::path kSource = KVIS_SOURCE_DIR;

// The names of the kv procedures a header declares.
std::set<std::string> declaredProcedures(const std::string& header) {
    static const std::regex declaration(R"((?:^|\n)\s*(?:[\w:]+\s+)+(kv[A-Z]\w*)\s*\()");
    std::set<std::string> names;
    for (std::sregex_iterator it(header.begin(), header.end(), declaration), end; it != end; ++it)
        names.insert((*it)[1].str());
    return names;
}

TEST(Reference, EveryProcedureOfTheClientHeaderHasItsSection) {
    const auto names = declaredProcedures(testing_support::readWholeFile(kSource / "client/kvis_client.h"));
    // The reading of the header itself: the first and the last procedure.
    ASSERT_TRUE(names.count("kvSetMode") && names.count("kvService46")) << "header not understood";
    const std::string reference = testing_support::readWholeFile(kSource / "docs/reference.md");
    for (const auto& name : names)
        EXPECT_NE(reference.find("\n### `" + name + "`\n"), std::string::npos)
            << name << " has no section \"### `" << name << "`\" in docs/reference.md";
}

TEST(Reference, TheHeaderReaderFindsDeclarationsOnly) {
    const auto names = declaredProcedures(
        "// kvNotThis(1) in a comment\n"
        "void kvMouseOff();\n"
        "std::int16_t kvWindow(std::int16_t x1,\n"
        "    std::int16_t y1);\n"
        "extern std::int16_t kvStatus;\n");
    EXPECT_EQ(names, (std::set<std::string>{"kvMouseOff", "kvWindow"}));
}

TEST(Documents, EveryLinkedFileExists) {
    static const std::regex link(R"(\]\(([^)#\s]+)(?:#[^)]*)?\))");
    std::vector<fs::path> documents = {kSource / "README.md", kSource / "examples/README.md"};
    for (const auto& entry : fs::directory_iterator(kSource / "docs"))
        if (entry.path().extension() == ".md") documents.push_back(entry.path());
    for (const auto& document : documents) {
        const std::string text = testing_support::readWholeFile(document);
        for (std::sregex_iterator it(text.begin(), text.end(), link), end; it != end; ++it) {
            const std::string target = (*it)[1].str();
            if (target.find("://") != std::string::npos) continue;
            EXPECT_TRUE(fs::exists(document.parent_path() / target))
                << document.filename() << " links to " << target << ", which is not there";
        }
    }
}

// The first cells of the rows of the markdown table that follows `heading`.
std::vector<std::string> firstCells(const std::string& text, const std::string& heading) {
    std::vector<std::string> cells;
    auto at = text.find("\n" + heading + "\n");
    if (at == std::string::npos) return cells;
    at = text.find("\n|", at);
    for (; at != std::string::npos && at + 2 < text.size() && text[at + 1] == '|';
         at = text.find('\n', at + 1)) {
        const auto end = text.find('|', at + 2);
        if (end == std::string::npos) break;
        cells.push_back(text.substr(at + 2, end - at - 2));
    }
    return cells;
}

// The `names` a table cell shows in code, such as `pick X Y ROW` / `KVIS_VRAM`:
// the first word of each.
std::vector<std::string> codeWords(const std::string& cell) {
    static const std::regex code("`([A-Za-z_]+)[^`]*`");
    std::vector<std::string> words;
    for (std::sregex_iterator it(cell.begin(), cell.end(), code), end; it != end; ++it)
        words.push_back((*it)[1].str());
    return words;
}

TEST(ManPages, KvisSevenNamesEverySettingAndScriptActionOfTheMachineDocument) {
    const std::string machine = testing_support::readWholeFile(kSource / "docs/machine.md");
    const std::string page = testing_support::readWholeFile(kSource / "docs/man/kvis.7");
    std::vector<std::string> settings;
    for (const auto& cell : firstCells(machine, "## Settings"))
        for (const auto& word : codeWords(cell)) settings.push_back(word);
    std::vector<std::string> actions;
    for (const auto& cell : firstCells(machine, "## Scripts of user actions"))
        for (const auto& word : codeWords(cell)) actions.push_back(word);
    // The reading of the document itself: a setting and an action it surely has.
    ASSERT_NE(std::find(settings.begin(), settings.end(), "KVIS_VRAM"), settings.end())
        << "settings not read";
    ASSERT_NE(std::find(actions.begin(), actions.end(), "wheel"), actions.end()) << "actions not read";
    for (const auto& setting : settings)
        EXPECT_NE(page.find("\n.BR " + setting + " ="), std::string::npos)
            << "kvis(7) has no entry \".BR " << setting << " =\"";
    for (const auto& action : actions) {
        // `up X Y` shares the entry of `down X Y`.
        const bool listed = page.find("\n.BI \"" + action + " ") != std::string::npos ||
                            (action == "up" && page.find("\\fPup ") != std::string::npos);
        EXPECT_TRUE(listed) << "kvis(7) has no entry for the script action " << action;
    }
    for (const char* section : {".SH ENVIRONMENT", ".SH SCRIPTS", ".SH FILES", ".SH EXIT STATUS"})
        EXPECT_NE(page.find(std::string("\n") + section + "\n"), std::string::npos)
            << "kvis(7) lacks " << section;
}

TEST(ManPages, EveryProcedureOfTheClientHeaderHasItsPageNamedForKvis) {
    const auto names = declaredProcedures(testing_support::readWholeFile(kSource / "client/kvis_client.h"));
    ASSERT_FALSE(names.empty());
    for (const auto& name : names) {
        const fs::path page = fs::path(KVIS_MAN3_DIR) / (name + ".3");
        ASSERT_TRUE(fs::exists(page)) << name << " has no man page " << page;
        const std::string text = testing_support::readWholeFile(page);
        // `man -k kvis` finds a page by its NAME line.
        static const std::regex nameLine(R"(\n\.SH NAME\n(\w+) \\- kvis client: \S.*\n)");
        std::smatch found;
        EXPECT_TRUE(std::regex_search(text, found, nameLine) && found[1] == name)
            << page << " has no NAME line \"" << name << " \\- kvis client: ...\"";
        EXPECT_NE(text.find("\n.SH SYNOPSIS\n"), std::string::npos) << page;
    }
}

}  // namespace
