// The two editions of the client library send the same requests and read
// the same answers. KVCALLS.COM makes every call of client_calls.h under
// DOSBox with a recording handler on interrupt 0x64; here the same calls
// go through the compiled library to a recording driver with the same
// answer. For each call, every field the compiled request sets must arrive
// in the DOS program's registers with the same value (a text as the same
// text, at ES:SI in the data segment or at DS:DI), and the procedure's
// value, the shared result variables and the result record's bytes must
// agree. Fields a request does not set carry no meaning and are not
// compared.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "client/kvis_client.h"
#include "client/recording_driver.h"
#include "dos/dosbox_run.h"
#include "support/program_session.h"

extern "C" {
#include "tests/dos/client_calls.h"
}

namespace {

using namespace dos_tests;
using namespace kvis;

// ---------------------------------------------------- the compiled side
char clientText[] = "";
std::uint8_t clientRecord[CLIENT_RECORD_SIZE];
char clientEditBuffer[1001] = "";

struct CompiledCall {
    std::string call;
    machine::Registers request;
    std::uint16_t value = 0;
    std::uint16_t status = 0, result1 = 0, result2 = 0;
    std::uint8_t record[CLIENT_RECORD_SIZE] = {};
};

std::vector<CompiledCall> compiledCalls() {
    kvis_test::RecordingDriver driver;
    kvis_test::bootWithRecordingDriver(driver);
    driver.answer.ax = CLIENT_ANSWER_AX;
    driver.answer.bx = CLIENT_ANSWER_BX;
    driver.answer.cx = CLIENT_ANSWER_CX;
    driver.answer.dx = CLIENT_ANSWER_DX;
    driver.answer.si = CLIENT_ANSWER_SI;
    driver.answer.di = CLIENT_ANSWER_DI;
    driver.answer.es = CLIENT_ANSWER_ES;
    kvStatus = kvResult1 = kvResult2 = 0;
    std::vector<CompiledCall> calls;
    auto finish = [&](const char* text, std::int16_t value) {
        CompiledCall c;
        c.call = text;
        if (!driver.requests.empty()) c.request = driver.requests.back();
        driver.requests.clear();
        c.value = static_cast<std::uint16_t>(value);
        c.status = static_cast<std::uint16_t>(kvStatus);
        c.result1 = static_cast<std::uint16_t>(kvResult1);
        c.result2 = static_cast<std::uint16_t>(kvResult2);
        std::memcpy(c.record, clientRecord, sizeof clientRecord);
        calls.push_back(c);
    };
    auto prepare = [] { std::memset(clientRecord, CLIENT_RECORD_FILL, sizeof clientRecord); };
#define COMPILED_CALL(expression) \
    prepare();                    \
    expression;                   \
    finish(#expression, 0);
#define COMPILED_VALUE(expression)   \
    prepare();                       \
    {                                \
        std::int16_t v = expression; \
        finish(#expression, v);      \
    }
    CLIENT_CALLS(COMPILED_CALL, COMPILED_VALUE)
#undef COMPILED_CALL
#undef COMPILED_VALUE
    return calls;
}

// ---------------------------------------------------- the DOS side
// One line of KVCALLS.COM (see client_calls.c).
struct DosCall {
    std::string line;
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, es = 0, ds = 0, bp = 0;
    std::string textEsSi, textDsDi;
    std::uint16_t value = 0, status = 0, result1 = 0, result2 = 0;
    std::uint8_t record[CLIENT_RECORD_SIZE] = {};
};

std::uint16_t hexWord(const std::string& text) {
    return static_cast<std::uint16_t>(std::stoul(text, nullptr, 16));
}

// A quoted text of the line from `at`; `at` moves past its closing quote.
std::string quoted(const std::string& line, std::size_t& at) {
    const std::size_t open = line.find('"', at);
    const std::size_t close = line.find('"', open + 1);
    at = close + 1;
    return program_tests::decodeTraceText(line.substr(open + 1, close - open - 1));
}

DosCall parseDosCall(const std::string& line) {
    DosCall c;
    c.line = line;
    std::istringstream words(line);
    std::string w;
    std::uint16_t* registers[] = {&c.ax, &c.bx, &c.cx, &c.dx, &c.si, &c.di, &c.es, &c.ds, &c.bp};
    for (auto* r : registers) {
        words >> w;
        *r = hexWord(w);
    }
    std::size_t at = 0;
    c.textEsSi = quoted(line, at);
    c.textDsDi = quoted(line, at);
    std::istringstream answer(line.substr(line.find('|', at) + 1));
    std::uint16_t* results[] = {&c.value, &c.status, &c.result1, &c.result2};
    for (auto* r : results) {
        answer >> w;
        *r = hexWord(w);
    }
    for (auto& byte : c.record) {
        answer >> w;
        byte = static_cast<std::uint8_t>(hexWord(w));
    }
    return c;
}

std::vector<DosCall> dosCalls() {
    std::vector<DosCall> calls;
    const auto folder = testing_support::scratchDirectory("dosbox-kvcalls");
    fs::copy_file(dosBuildDir() / "tests" / "KVCALLS.COM", folder / "KVCALLS.COM");
    if (!runDosbox(folder, {"KVCALLS.COM > CALLS.TXT"})) return calls;
    std::istringstream in(dosOutput(folder, "CALLS.TXT"));
    for (std::string line; std::getline(in, line);)
        if (line.find('|') != std::string::npos) calls.push_back(parseDosCall(line));
    return calls;
}

// ---------------------------------------------------- the comparison
void expectSameRequest(const CompiledCall& compiled, const DosCall& dos) {
    using namespace machine;
    const auto& r = compiled.request;
    if ((r.set & kFieldAX) == kFieldAX) {
        EXPECT_EQ(dos.ax, r.ax) << "AX";
    } else if (r.set & kFieldAH) {
        EXPECT_EQ(dos.ax >> 8, r.ax >> 8) << "AH";
    }
    if (r.set & kFieldBX) {
        EXPECT_EQ(dos.bx, r.bx) << "BX";
    }
    if (r.set & kFieldCX) {
        EXPECT_EQ(dos.cx, r.cx) << "CX";
    }
    if (r.set & kFieldDX) {
        EXPECT_EQ(dos.dx, r.dx) << "DX";
    }
    if (r.set & kFieldBP) {
        EXPECT_EQ(dos.bp, r.bp) << "BP";
    }
    if (r.set & kFieldTextEsSi) {
        EXPECT_EQ(dos.textEsSi, r.textEsSi) << "ES:SI";
        EXPECT_EQ(dos.es, dos.ds) << "a text's segment is the data segment";
    } else {
        if (r.set & kFieldSI) {
            EXPECT_EQ(dos.si, r.si) << "SI";
        }
        if (r.set & kFieldES) {
            EXPECT_EQ(dos.es, r.es) << "ES";
        }
    }
    if (r.set & kFieldTextDsDi) {
        EXPECT_EQ(dos.textDsDi, r.textDsDi) << "DS:DI";
    } else if (r.set & kFieldDI) {
        EXPECT_EQ(dos.di, r.di) << "DI";
    }
}

void expectSameAnswer(const CompiledCall& compiled, const DosCall& dos) {
    EXPECT_EQ(dos.value, compiled.value) << "value";
    EXPECT_EQ(dos.status, compiled.status) << "kvStatus";
    EXPECT_EQ(dos.result1, compiled.result1) << "kvResult1";
    EXPECT_EQ(dos.result2, compiled.result2) << "kvResult2";
    for (int i = 0; i < CLIENT_RECORD_SIZE; ++i)
        EXPECT_EQ(dos.record[i], compiled.record[i]) << "record byte " << i;
}

TEST(ClientEditions, EveryCallSendsAndReadsWhatTheCompiledLibraryDoes) {
    if (dosBuildDir().empty()) GTEST_SKIP() << "bcc was not found at configure time: no DOS editions";
    if (!haveDosbox()) GTEST_SKIP() << "dosbox is not installed (tools/setup.sh installs it)";
    const auto compiled = compiledCalls();
    const auto dos = dosCalls();
    ASSERT_EQ(dos.size(), compiled.size()) << "KVCALLS.COM did not make every call";
    for (std::size_t i = 0; i < compiled.size(); ++i) {
        SCOPED_TRACE(compiled[i].call + "\n  DOS: " + dos[i].line);
        expectSameRequest(compiled[i], dos[i]);
        expectSameAnswer(compiled[i], dos[i]);
    }
}

}  // namespace
