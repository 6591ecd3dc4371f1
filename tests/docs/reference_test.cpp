// The documents keep up with the code: every procedure that
// client/kvis_client.h declares has its section in docs/reference.md, and
// every file that README.md, examples/README.md and docs/*.md link to or
// show exists.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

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

}  // namespace
