// The page's scenarios, natively: each file in tests/web/scenarios is a
// script of clicks, keys and screenshots on the sample disk, with `#!` lines
// that name the program, its exit code and the lines it prints (and
// `#! page` lines: settings the page needs to stand for the headless
// defaults, such as the steady clock; this run has them already). Played
// headless here, every screenshot must match its reference image in
// tests/golden; the browser tests play the same files as real mouse and
// keyboard input on the page and compare the canvas with the same images.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/program_session.h"

namespace {

using namespace program_tests;

const fs::path kScenarioDir = fs::path(KVIS_SOURCE_DIR) / "tests" / "web" / "scenarios";

struct Scenario {
    std::string name;
    std::string program;
    int exitCode = 0;
    std::string printed;  // the expected standard output
    std::string script;
    std::vector<std::string> shots;
};

Scenario readScenario(const fs::path& path) {
    Scenario s;
    s.name = path.stem().string();
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        s.script += line + "\n";
        if (line.rfind("#! program ", 0) == 0) s.program = line.substr(11);
        if (line.rfind("#! exit ", 0) == 0) s.exitCode = std::stoi(line.substr(8));
        if (line.rfind("#! print ", 0) == 0) s.printed += line.substr(9) + "\n";
        if (line.rfind("shot ", 0) == 0) s.shots.push_back(line.substr(5));
    }
    return s;
}

std::vector<std::string> scenarioNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(kScenarioDir))
        if (entry.path().extension() == ".txt") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

class PageScenario : public ::testing::TestWithParam<std::string> {};

TEST_P(PageScenario, PlaysHeadlessToTheReferenceScreens) {
    const Scenario s = readScenario(kScenarioDir / (GetParam() + ".txt"));
    ASSERT_FALSE(s.program.empty()) << "no #! program line";
    ASSERT_FALSE(s.shots.empty()) << "a scenario compares at least one screen";
    auto session = runSession(s.program, "scenario-" + s.name, fs::path(KVIS_SOURCE_DIR) / "data", s.script);
    ASSERT_EQ(session.run.exitCode, s.exitCode) << session.report();
    EXPECT_EQ(session.run.out, s.printed);
    EXPECT_EQ(session.run.err, "");
    for (const auto& shot : s.shots) expectMatchesGolden(session.shot(shot), shot);
}

INSTANTIATE_TEST_SUITE_P(SampleDisk, PageScenario, ::testing::ValuesIn(scenarioNames()),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

}  // namespace
