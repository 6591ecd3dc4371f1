// The trace line that the machine writes for client requests: exactly the
// fields each call set, its texts, and after "->" the fields it reads back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "client/kvis_client.h"
#include "client/recording_driver.h"

namespace {

using namespace kvis;
using kvis_test::RecordingDriver;

// Returns the lines without their newlines. A file that cannot be opened gives an empty list,
// which the line count check in the test then reports.
std::vector<std::string> readLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(ClientTrace, EachRequestGivesTheLineOfItsFieldsAndAnswer) {
    // A writable array, because mkstemp replaces the X characters in place.
    char path[] = "/tmp/kvis_client_traceXXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // Only the name is needed from here on; the trace is opened by its path.
    close(fd);

    RecordingDriver driver;
    kvis_test::bootWithRecordingDriver(driver, path);
    // Clears the recorder's preset answer, so registers not set below, such as DX, read back as
    // 0000.
    driver.answer = {};
    driver.answer.ax = 0x0100;
    driver.answer.bx = 0x0003;
    driver.answer.cx = 0x0001;
    driver.answer.si = 0x0005;
    driver.answer.es = 0xFFFF;
    std::uint8_t record[8] = {};

    struct Expected {
        const char* call;
        const char* line;
    };
    // In the order of the calls below, since lines are compared by index. Numbers appear as
    // hexadecimal words: 220 is 00DC and -1 is FFFF. Two small arguments can share a register, as
    // 3 and 4 do in DX=0304.
    const Expected expected[] = {
        {"kvListBox mode chooser",
         "0x64 AX=1B10 BX=00DC CX=00A0 DX=0A0A DI=0017 BP=0000 ES:SI=\"SVGA...\" -> BX=0003 CX=0001 DX=0000"},
        {"kvMouseOff", "0x64 AH=2E"},
        {"kvMouseMove", "0x64 AH=2F BX=00D2 CX=0096 DX=0000"},
        {"kvSetMode", "0x64 AX=0A00 BX=FFFF -> AX=0100 CX=0001 DX=0000"},
        {"kvService0C", "0x64 AH=0C BX=000A CX=0014 -> SI=0005 ES=FFFF"},
        {"kvDrawIcon escapes",
         "0x64 AX=3C00 BX=001E CX=001E BP=0000 ES:SI=\"icons\\x5C\\x22Q\\x22.ICO\" "
         "DS:DI=\"caf\\x82\\x7F\\x0A\" -> BX=0003"},
        {"kvBackground empty text", "0x64 AX=3E01 DX=FFFF DI=0003 ES:SI=\"\" -> BX=0003"},
        {"kvService15 two texts",
         "0x64 AX=1500 BX=0001 CX=0002 DX=0304 BP=0000 ES:SI=\"b\" DS:DI=\"a\" -> BX=0003"},
        {"kvSlider words in ES and SI",
         "0x64 AX=1D00 BX=0094 CX=0078 DX=0094 SI=0000 DI=016C ES=0001 BP=0000 -> BX=0003"},
        {"kvService34", "0x64 AH=34 BX=0001 CX=0002 DI=0003"},
    };
    kvListBox(220, 160, 0, 10, 10, 23, 0, 0, 1, "SVGA...");
    kvMouseOff();
    kvMouseMove(210, 150, 0);
    kvSetMode(-1, 0);
    kvService0C(10, 20, record);
    // A backslash, a quote, a control character and bytes from 0x7F up must come out as \x and two
    // hex digits, which keeps the request on one line and its closing quote unambiguous.
    kvDrawIcon(30, 30, "icons\\\"Q\".ICO", "caf\x82\x7F\n");
    kvBackground(3, -1, 1, "");
    kvService15(1, 2, 3, 4, 0, "a", 0, "b");
    kvSlider(148, 120, 148, 364, 1, 0, 0);
    kvService34(1, 2, 3);

    // A new machine closes the old one's trace.
    machine::Settings headless;
    headless.display = machine::DisplayKind::Headless;
    testing_support::keepMachine(machine::boot(headless));
    // Read only after the second boot, when the closed trace is complete on disk.
    const std::vector<std::string> lines = readLines(path);
    // Removed before the checks, so a failing assertion leaves no file behind.
    std::remove(path);

    // Stops the test on a mismatch, because the loop indexes expected by the number of lines read.
    ASSERT_EQ(lines.size(), std::size(expected));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(expected[i].call);
        EXPECT_EQ(lines[i], expected[i].line);
    }
}

}  // namespace
