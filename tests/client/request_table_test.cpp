// Every client procedure against the request it must send: function word,
// fields, packed bytes, BP, texts, the fields it reads back, its value and
// the shared result variables it writes. One table; a failing row names the
// call.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "client/kvis_client.h"
#include "client/recording_driver.h"
#include "driver/driver.h"
#include "machine/host/trace.h"
#include "machine/run/request_bridge.h"

namespace {

using namespace kvis;
using kvis_test::RecordingDriver;
using machine::Registers;

// ------------------------------------------------------------ rendering
// A request as "AX=1B10 BX=00DC ... ES:SI="..." reads BX CX DX": the fields
// set, in register order, a text's segment and offset shown as the text.
std::string hex(unsigned value, int digits) {
    static const char* kDigits = "0123456789ABCDEF";
    std::string out;
    // Takes one hex digit per step from the top, so the width is fixed and leading zeros stay:
    // hex(0xDC, 4) shifts by 12, 8, 4 and 0 and gives "00DC". Bits above the asked digits are
    // dropped.
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xF];
    return out;
}

// Shows only the fields marked in r.set, so the rendered line checks two things at once: which
// fields a procedure marked and what it put in them. A field marked by mistake appears in the line
// and fails its row.
std::string render(const Registers& r) {
    using namespace machine;
    std::string out;
    auto add = [&out](const char* name, unsigned value, int digits = 4) {
        if (!out.empty()) out += ' ';
        out += std::string(name) + "=" + hex(value, digits);
    };
    // A text's segment and offset depend on where the string lies in this process, so SI and ES
    // (or DI and DS) are left out below and the text itself is shown. expectTextAddressed checks
    // the left-out words.
    const bool esSi = (r.set & kFieldTextEsSi) != 0;
    const bool dsDi = (r.set & kFieldTextDsDi) != 0;
    // kFieldAX must match in full, since a request may mark only one half of AX. A call that marks
    // just AH renders as "AH=2E", and AL, which it did not set, stays out of the expected text.
    if ((r.set & kFieldAX) == kFieldAX)
        add("AX", r.ax);
    else if (r.set & kFieldAH)
        add("AH", r.ah(), 2);
    else if (r.set & kFieldAL)
        add("AL", r.al(), 2);
    if (r.set & kFieldBX) add("BX", r.bx);
    if (r.set & kFieldCX) add("CX", r.cx);
    if (r.set & kFieldDX) add("DX", r.dx);
    if ((r.set & kFieldSI) && !esSi) add("SI", r.si);
    if ((r.set & kFieldDI) && !dsDi) add("DI", r.di);
    if ((r.set & kFieldES) && !esSi) add("ES", r.es);
    if ((r.set & kFieldDS) && !dsDi) add("DS", r.ds);
    if (r.set & kFieldBP) add("BP", r.bp);
    // Texts come after the plain registers, whatever their place in the register order, and a null
    // pointer renders as <null> so that it cannot pass for an empty text.
    if (esSi) out += std::string(" ES:SI=\"") + (r.textEsSi ? r.textEsSi : "<null>") + "\"";
    if (dsDi) out += std::string(" DS:DI=\"") + (r.textDsDi ? r.textDsDi : "<null>") + "\"";
    if (r.readBack != 0) {
        out += " reads";
        const std::pair<std::uint16_t, const char*> names[] = {
            {kFieldAX, "AX"}, {kFieldBX, "BX"}, {kFieldCX, "CX"}, {kFieldDX, "DX"}, {kFieldSI, "SI"},
            {kFieldDI, "DI"}, {kFieldES, "ES"}, {kFieldDS, "DS"}, {kFieldBP, "BP"}};
        // The whole mask has to be present before a register is named, so reading back half of a
        // register would not show as the full one. The order is that of the array, which the
        // expected strings must follow.
        for (const auto& [bits, name] : names)
            if ((r.readBack & bits) == bits) out += std::string(" ") + name;
    }
    return out;
}

// ------------------------------------------------------------ the table
enum class Writes { Nothing, Results, StatusAndResults };

// One row of the table: the call as written, a function that makes it, the rendered request it
// must produce, and the shared result variables it must change. Rows that leave out `writes`
// demand that all three variables stay as they were.
struct RequestCase {
    const char* call;
    // Holds nullopt for rows built with CALL and the procedure's value for rows built with
    // CALL_VALUE.
    std::function<std::optional<std::int16_t>()> make;
    const char* request;
    Writes writes = Writes::Nothing;
};

// Fills the first two members of a row, the call's source text and a lambda that runs it. The
// lambda captures nothing, so arguments must be constants or the namespace-scope objects below,
// never locals. The call runs only when a test invokes `make`, not when the table is built.
#define CALL(expr) \
#expr, []() -> std::optional<std::int16_t> { expr; return std::nullopt; }
// Like CALL, but hands on the procedure's value; a procedure that returns void would not compile
// here.
#define CALL_VALUE(expr) #expr, []() -> std::optional < std::int16_t> { return expr; }

const char kModeList[] = "SVGA...";
const char kEmpty[] = "";
// Room for the calls that take a record pointer; the tests do not look at what is left in it.
std::uint8_t record[8];
// Must stay empty, because the edit box row expects ES:SI="" in every test that walks the table.
// It does, since those tests leave typedText null and the handler then writes no text.
char editBuffer[32] = "";

// Rows cover ordinary calls and the edges of byte packing and selectors. In the first kvText row,
// 16 and 0 give DH = 16 - 1 + 0 x 16 = 0x0F, and 0 and 1 give DL = 0 + 1 x 16 = 0x10, so DX=0F10.
// For kvBox, 5 with a last argument of 1 gives 5 + 10 = 0x0F in AL, while 6 is out of range and
// leaves no function number in AH. Arguments wider than their byte keep the low byte: 0x1FF
// becomes FF.
const RequestCase kCases[] = {
    // ---- 0x0A, 0x10 and the pointer
    {CALL(kvSetMode(0, 0)), "AX=0A00 BX=0000 reads AX CX DX", Writes::StatusAndResults},
    {CALL(kvSetMode(255, 0)), "AX=0A00 BX=00FF reads AX CX DX", Writes::StatusAndResults},
    {CALL(kvSetMode(-1, 0x1FF)), "AX=0AFF BX=FFFF reads AX CX DX", Writes::StatusAndResults},
    {CALL(kvBox(0, 0, 640, 480, 0, -1, 1, 0)), "AX=1001 BX=0000 CX=0000 DX=0280 SI=0000 DI=01E0 ES=FFFF"},
    {CALL(kvBox(1, 2, 3, 4, 5, 6, 0, 0)), "AX=1000 BX=0001 CX=0002 DX=0003 SI=0005 DI=0004 ES=0006"},
    {CALL(kvBox(0, 0, 1, 1, 0, -1, 5, 1)), "AX=100F BX=0000 CX=0000 DX=0001 SI=0000 DI=0001 ES=FFFF"},
    {CALL(kvBox(0, 0, 1, 1, 0, -1, 2, 2)), "AX=1002 BX=0000 CX=0000 DX=0001 SI=0000 DI=0001 ES=FFFF"},
    {CALL(kvBox(0, 0, 1, 1, 0, -1, 3, -1)), "AX=1003 BX=0000 CX=0000 DX=0001 SI=0000 DI=0001 ES=FFFF"},
    {CALL(kvBox(0, 0, 1, 1, 0, -1, 6, 0)), "AX=0000 BX=0000 CX=0000 DX=0001 SI=0000 DI=0001 ES=FFFF"},
    {CALL(kvBox(0, 0, 1, 1, 0, -1, -1, 1)), "AX=000A BX=0000 CX=0000 DX=0001 SI=0000 DI=0001 ES=FFFF"},
    {CALL(kvBox(0, 0, 1, 1, 0, -1, 0x101, 0)), "AX=0000 BX=0000 CX=0000 DX=0001 SI=0000 DI=0001 ES=FFFF"},
    {CALL(kvMouseOn(0)), "AH=2D DX=0000"},
    {CALL(kvMouseOff()), "AH=2E"},
    {CALL(kvMouseMove(210, 150, 0)), "AH=2F BX=00D2 CX=0096 DX=0000"},
    {CALL(kvMouseMove(-1, -2, 7)), "AH=2F BX=FFFF CX=FFFE DX=0007"},

    // ---- drawing
    {CALL(kvPutPixel(10, 20, 15, -1)), "AH=0B BX=000A CX=0014 SI=000F ES=FFFF"},
    {CALL(kvPutPixel(640, 480, 0, -1)), "AH=0B BX=0280 CX=01E0 SI=0000 ES=FFFF"},
    {CALL(kvService0C(3, 4, record)), "AH=0C BX=0003 CX=0004 reads SI ES"},
    {CALL(kvService0D(1, 2, 3, 4)), "AH=0D BX=0001 CX=0002 DX=0003 DI=0004"},
    {CALL(kvService0E(7, record)), "AH=0E DI=0007 reads BX CX DX"},
    {CALL(kvLine(1, 5, 639, 5, 9, -1)), "AH=0F BX=0001 CX=0005 DX=027F SI=0009 DI=0005 ES=FFFF"},
    {CALL(kvService11(1, 2, 3, 4, 5, 6)), "AH=11 BX=0001 CX=0002 DX=0003 SI=0005 DI=0004 ES=0006"},

    // ---- controls: BP = 0, value BX
    {CALL_VALUE(kvWindow(100, 50, 400, 455, "Select file")),
     "AH=14 BX=0064 CX=0032 DX=0190 DI=01C7 BP=0000 ES:SI=\"Select file\" reads BX"},
    {CALL_VALUE(kvWindow(0, 0, 1, 1, nullptr)),
     "AH=14 BX=0000 CX=0000 DX=0001 DI=0001 BP=0000 ES:SI=\"\" reads BX"},
    {CALL_VALUE(kvService15(1, 2, 3, 4, 0, "one", 0, "two")),
     "AX=1500 BX=0001 CX=0002 DX=0304 BP=0000 ES:SI=\"two\" DS:DI=\"one\" reads BX"},
    {CALL_VALUE(kvService15(1, 2, 3, 4, 1, "one", 1, "two")),
     "AX=150B BX=0001 CX=0002 DX=0304 BP=0000 ES:SI=\"two\" DS:DI=\"one\" reads BX"},
    {CALL_VALUE(kvService15(1, 2, 3, 4, 1, "one", 2, "two")),
     "AX=150C BX=0001 CX=0002 DX=0304 BP=0000 ES:SI=\"two\" DS:DI=\"one\" reads BX"},
    {CALL_VALUE(kvService15(1, 2, 3, 4, 0, "one", 3, "two")),
     "AX=0000 BX=0001 CX=0002 DX=0304 BP=0000 ES:SI=\"two\" DS:DI=\"one\" reads BX"},
    {CALL_VALUE(kvService15(1, 2, 3, 4, 1, "one", -1, "two")),
     "AX=000A BX=0001 CX=0002 DX=0304 BP=0000 ES:SI=\"two\" DS:DI=\"one\" reads BX"},
    {CALL_VALUE(kvService15(1, 2, 0x1AB, 0x2CD, 2, kEmpty, 2, kEmpty)),
     "AX=1502 BX=0001 CX=0002 DX=ABCD BP=0000 ES:SI=\"\" DS:DI=\"\" reads BX"},
    {CALL_VALUE(kvButton(120, 425, 0, 0, 0, "   OK   ")),
     "AX=1600 BX=0078 CX=01A9 DX=0000 BP=0000 ES:SI=\"   OK   \" reads BX"},
    {CALL_VALUE(kvButton(5, 6, 0, 2, 3, "x")),
     "AX=1600 BX=0005 CX=0006 DX=0203 BP=0000 ES:SI=\"x\" reads BX"},
    {CALL_VALUE(kvButton(5, 6, 0x103, 0x1FF, -128, "x")),
     "AX=1603 BX=0005 CX=0006 DX=FF80 BP=0000 ES:SI=\"x\" reads BX"},
    {CALL_VALUE(kvService17(1, 2, 3, "t")), "AX=1700 BX=0001 CX=0002 DX=0003 BP=0000 ES:SI=\"t\" reads BX"},
    {CALL_VALUE(kvService18(1, 2, 3, 4, 5, "a", "b")),
     "AX=1805 BX=0001 CX=0002 DX=0304 BP=0000 ES:SI=\"a\" DS:DI=\"b\" reads BX"},
    {CALL_VALUE(kvService18(1, 2, 256, 511, -1, kEmpty, kEmpty)),
     "AX=18FF BX=0001 CX=0002 DX=00FF BP=0000 ES:SI=\"\" DS:DI=\"\" reads BX"},
    {CALL_VALUE(kvService19(1, 2, 3, 4, "t")),
     "AX=1900 BX=0001 CX=0002 DX=0003 DI=0004 BP=0000 ES:SI=\"t\" reads BX"},
    {CALL_VALUE(kvEditBox(120, 140, 40, 25, 1, editBuffer)),
     "AX=1A01 BX=0078 CX=008C DX=0028 DI=0019 BP=0000 ES:SI=\"\" reads BX"},
    {CALL_VALUE(kvListBox(220, 160, 0, 10, 10, 23, 0, 0, 1, kModeList)),
     "AX=1B10 BX=00DC CX=00A0 DX=0A0A DI=0017 BP=0000 ES:SI=\"SVGA...\" reads BX CX DX", Writes::Results},
    {CALL_VALUE(kvListBox(120, 120, 0, 14, 14, 2, 0, 0, 0, "A:,C:,")),
     "AX=1B00 BX=0078 CX=0078 DX=0E0E DI=0002 BP=0000 ES:SI=\"A:,C:,\" reads BX CX DX", Writes::Results},
    {CALL_VALUE(kvListBox(1, 2, 0, 3, 4, 5, 1, 0, 0, "a,")),
     "AX=1B01 BX=0001 CX=0002 DX=0304 DI=0005 BP=0000 ES:SI=\"a,\" reads BX CX DX", Writes::Results},
    {CALL_VALUE(kvListBox(1, 2, 0, 3, 4, 5, 1, 1, 0, "a,")),
     "AX=1B03 BX=0001 CX=0002 DX=0304 DI=0005 BP=0000 ES:SI=\"a,\" reads BX CX DX", Writes::Results},
    {CALL_VALUE(kvListBox(1, 2, 0, 3, 4, 5, 0, 1, 1, "a,")),
     "AX=1B13 BX=0001 CX=0002 DX=0304 DI=0005 BP=0000 ES:SI=\"a,\" reads BX CX DX", Writes::Results},
    {CALL_VALUE(kvListBox(1, 2, 0, 3, 4, 5, 2, -1, 2, "a,")),
     "AX=1B00 BX=0001 CX=0002 DX=0304 DI=0005 BP=0000 ES:SI=\"a,\" reads BX CX DX", Writes::Results},
    {CALL_VALUE(kvListBox(1, 2, 1, 3, 4, 5, 1, 1, 0, "a,")),
     "AX=1B02 BX=0001 CX=0002 DX=0304 DI=0005 BP=0000 ES:SI=\"a,\" reads BX CX DX", Writes::Results},
    {CALL_VALUE(kvListBox(1, 2, 1, 3, 4, 5, 0, 0, 1, "a,")),
     "AX=1B12 BX=0001 CX=0002 DX=0304 DI=0005 BP=0000 ES:SI=\"a,\" reads BX CX DX", Writes::Results},
    {CALL_VALUE(kvListBox(1, 2, 2, 3, 4, 5, 1, 1, 1, "a,")),
     "AX=0010 BX=0001 CX=0002 DX=0304 DI=0005 BP=0000 ES:SI=\"a,\" reads BX CX DX", Writes::Results},
    {CALL_VALUE(kvListBox(1, 2, -1, 0x112, 0x1FF, 5, 0, 0, 0, kEmpty)),
     "AX=0000 BX=0001 CX=0002 DX=12FF DI=0005 BP=0000 ES:SI=\"\" reads BX CX DX", Writes::Results},
    {CALL_VALUE(kvService1C(1, 2, 3, 4, 0, "t")),
     "AX=1C00 BX=0001 CX=0002 DX=0003 DI=0004 BP=0000 ES:SI=\"t\" reads BX"},
    {CALL_VALUE(kvService1C(1, 2, 3, 4, 1, "t")),
     "AX=1C01 BX=0001 CX=0002 DX=0003 DI=0004 BP=0000 ES:SI=\"t\" reads BX"},
    {CALL_VALUE(kvService1C(1, 2, 3, 4, 2, "t")),
     "AX=0000 BX=0001 CX=0002 DX=0003 DI=0004 BP=0000 ES:SI=\"t\" reads BX"},
    {CALL_VALUE(kvSlider(148, 120, 148, 364, 1, 0, 0)),
     "AX=1D00 BX=0094 CX=0078 DX=0094 SI=0000 DI=016C ES=0001 BP=0000 reads BX"},
    {CALL_VALUE(kvSlider(353, 120, 353, 364, 57, 1, 7)),
     "AX=1D01 BX=0161 CX=0078 DX=0161 SI=0007 DI=016C ES=0039 BP=0000 reads BX"},
    {CALL_VALUE(kvSlider(1, 2, 3, 4, 5, 2, 0)),
     "AX=0000 BX=0001 CX=0002 DX=0003 SI=0000 DI=0004 ES=0005 BP=0000 reads BX"},
    {CALL_VALUE(kvSlider(1, 2, 3, 4, 5, -1, 0)),
     "AX=0000 BX=0001 CX=0002 DX=0003 SI=0000 DI=0004 ES=0005 BP=0000 reads BX"},
    {CALL_VALUE(kvService1E(1, 2, 3, 4, 5, 6)),
     "AX=1E00 BX=0001 CX=0002 DX=0003 SI=0006 DI=0004 ES=0005 BP=0000 reads BX"},
    {CALL_VALUE(kvService1F(1, 2, 3, 4, "t")),
     "AH=1F BX=0001 CX=0002 DX=0003 DI=0004 BP=0000 ES:SI=\"t\" reads BX"},

    // ---- events and text
    {CALL(kvService28("hello")), "AH=28 BP=0000 ES:SI=\"hello\""},
    {CALL(kvService28(kEmpty)), "AH=28 BP=0000 ES:SI=\"\""},
    {CALL_VALUE(kvText(124, 90, 12, 11, 0, 16, 0, 1, 1, "C:\\")),
     "AX=2901 BX=007C CX=005A DX=0F10 DI=0B0C BP=0000 ES:SI=\"C:\\\" reads BX"},
    {CALL_VALUE(kvText(10, 20, 0, 11, 1, 14, 0, 1, 0, "t")),
     "AX=2901 BX=000A CX=0014 DX=0D01 DI=0B00 BP=0000 ES:SI=\"t\" reads BX"},
    {CALL_VALUE(kvText(0, 0, 0, 0, 0, 1, 0, 0, 0, "t")),
     "AX=2900 BX=0000 CX=0000 DX=0000 DI=0000 BP=0000 ES:SI=\"t\" reads BX"},
    {CALL_VALUE(kvText(0, 0, 0, 0, 0, 16, 2, 0, 0, "t")),
     "AX=2900 BX=0000 CX=0000 DX=2F00 DI=0000 BP=0000 ES:SI=\"t\" reads BX"},
    {CALL_VALUE(kvText(0, 0, 0, 0, 0, 0, 0, 0, 0, "t")),  // height 0: DH wraps to 0xFF
     "AX=2900 BX=0000 CX=0000 DX=FF00 DI=0000 BP=0000 ES:SI=\"t\" reads BX"},
    {CALL_VALUE(kvText(0, 0, 0, 0, 0, 1, 16, 0, 0, "t")),  // 16 * 16 wraps to 0
     "AX=2900 BX=0000 CX=0000 DX=0000 DI=0000 BP=0000 ES:SI=\"t\" reads BX"},
    {CALL_VALUE(kvText(0, 0, 0, 0, 31, 1, 0, 0, 15, "t")),  // 0xF0 + 0x1F wraps to 0x0F
     "AX=2900 BX=0000 CX=0000 DX=000F DI=0000 BP=0000 ES:SI=\"t\" reads BX"},
    {CALL_VALUE(kvText(0, 0, -1, 0x1AB, 0, 1, 0, 0x102, 0, kEmpty)),
     "AX=2902 BX=0000 CX=0000 DX=0000 DI=ABFF BP=0000 ES:SI=\"\" reads BX"},
    {CALL(kvRemoveControl(5)), "AH=32 DI=0005"},
    {CALL(kvRemoveControl(-1)), "AH=32 DI=FFFF"},
    {CALL(kvService33(9)), "AH=33 DI=0009"},
    {CALL(kvService34(1, 2, 3)), "AH=34 BX=0001 CX=0002 DI=0003"},
    {CALL_VALUE(kvWaitEvent()), "AH=3B BP=0000 reads BX CX DX", Writes::Results},

    // ---- images
    {CALL_VALUE(kvDrawIcon(30, 30, "icons\\A.ICO", "A")),
     "AX=3C00 BX=001E CX=001E BP=0000 ES:SI=\"icons\\A.ICO\" DS:DI=\"A\" reads BX"},
    {CALL_VALUE(kvDrawIcon(30, 30, kEmpty, kEmpty)),
     "AX=3C00 BX=001E CX=001E BP=0000 ES:SI=\"\" DS:DI=\"\" reads BX"},
    {CALL_VALUE(kvDrawBitmap(1, 1, "images\\X.BMP")),
     "AH=3D BX=0001 CX=0001 BP=0000 ES:SI=\"images\\X.BMP\" reads BX"},
    {CALL_VALUE(kvBackground(3, -1, 1, kEmpty)), "AX=3E01 DX=FFFF DI=0003 ES:SI=\"\" reads BX"},
    {CALL_VALUE(kvBackground(3, -1, 0x101, "images\\flower16.bmp")),
     "AX=3E01 DX=FFFF DI=0003 ES:SI=\"images\\flower16.bmp\" reads BX"},
    {CALL(kvService46()), "AH=46"},
};

#undef CALL
#undef CALL_VALUE

// Gives each test its own recording driver, so recorded requests, the answer and typedText do not
// carry over from one test to the next. The kv variables and the objects used by the table are
// global and do carry over.
class ClientRequests : public ::testing::Test {
protected:
    // The handler receives the address of `driver` as its context, so the driver has to be a
    // member that lives through the whole test body. Booting also fills driver.answer, which is
    // why tests read it only afterwards.
    void SetUp() override { kvis_test::bootWithRecordingDriver(driver); }
    RecordingDriver driver;
};

// A text travels as the program's data segment and the text's offset, and
// points at the caller's own storage, never at a copy.
void expectTextAddressed(const Registers& r, std::uint16_t textBit, std::uint16_t segmentBit,
                         std::uint16_t offsetBit, std::uint16_t segment, std::uint16_t offset,
                         const char* text) {
    // Callers run this for both text slots of every request; a slot without a text has nothing to
    // check.
    if ((r.set & textBit) == 0) return;
    // The segment and offset must be marked as sent along with the text, since render leaves them
    // out and would not show them missing.
    EXPECT_EQ(r.set & (segmentBit | offsetBit), segmentBit | offsetBit);
    // A fatal assertion in a helper leaves only the helper; the calling test carries on with its
    // next check.
    ASSERT_NE(text, nullptr) << "a text is never sent as a null pointer";
    EXPECT_EQ(segment, kvis_test::kProgramDataSegment);
    // The offset is the low 16 bits of the host address: a text at an address ending in 7ABC1234
    // travels with offset 0x1234. A copy made on the way would normally lie elsewhere and give
    // another offset.
    EXPECT_EQ(offset, static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(text) & 0xFFFF));
}

// Runs every row against the recording driver and checks both directions: what was sent, and where
// each answered word ended up. The answer's words all differ, so a value taken from the wrong
// register does not match.
TEST_F(ClientRequests, EachProcedureSendsItsRequestAndReadsBackOnlyItsAnswer) {
    using namespace machine;
    const Registers answer = driver.answer;
    for (const RequestCase& c : kCases) {
        SCOPED_TRACE(c.call);
        driver.requests.clear();
        // Marker values that differ from the answer's words. They are set again for each row
        // because an earlier row may have overwritten them, and a variable that a procedure must
        // not touch has to still hold its marker afterwards.
        kvStatus = 0x0777;
        kvResult1 = 0x0888;
        kvResult2 = 0x0999;

        const std::optional<std::int16_t> value = c.make();

        // Exactly one request per call. The fatal form also protects front(), which must not be
        // used on an empty vector.
        ASSERT_EQ(driver.requests.size(), 1u);
        const Registers& sent = driver.requests.front();
        EXPECT_EQ(render(sent), c.request);
        expectTextAddressed(sent, kFieldTextEsSi, kFieldES, kFieldSI, sent.es, sent.si, sent.textEsSi);
        expectTextAddressed(sent, kFieldTextDsDi, kFieldDS, kFieldDI, sent.ds, sent.di, sent.textDsDi);

        // Both conditions are needed: kvService0E reads BX but its row has no value to compare.
        if ((sent.readBack & kFieldBX) && value.has_value()) {
            EXPECT_EQ(*value, static_cast<std::int16_t>(answer.bx));
        }
        // Whether a value exists depends on the macro the row uses, so this catches a row written
        // with CALL for a procedure whose BX is its value. Function 0x0E is the one exception in
        // the table: it reads BX, CX and DX yet is listed without a value. Rows with AH=00 still
        // read BX and still have a value.
        EXPECT_EQ(value.has_value(), (sent.readBack & kFieldBX) && sent.ah() != 0x0E)
            << "a procedure has a value exactly when it reads BX for it";

        // AX goes to kvStatus only for StatusAndResults, while CX and DX go to kvResult1 and
        // kvResult2 for both writing kinds. A list box row therefore ends with kvStatus still
        // 0x0777, kvResult1 0x0C33 and kvResult2 0x0D44.
        const bool status = c.writes == Writes::StatusAndResults;
        const bool results = c.writes != Writes::Nothing;
        EXPECT_EQ(kvStatus, status ? static_cast<std::int16_t>(answer.ax) : 0x0777);
        EXPECT_EQ(kvResult1, results ? static_cast<std::int16_t>(answer.cx) : 0x0888);
        EXPECT_EQ(kvResult2, results ? static_cast<std::int16_t>(answer.dx) : 0x0999);
    }
}

TEST_F(ClientRequests, EmptyTextsPointAtTheCallersNul) {
    // A named array has an address of its own, so finding that address in the request proves the
    // pointer was passed through and not swapped for some other empty string.
    static const char kOwnEmpty[] = "";
    kvBackground(3, -1, 1, kOwnEmpty);
    kvDrawIcon(1, 1, kOwnEmpty, kOwnEmpty);
    ASSERT_EQ(driver.requests.size(), 2u);
    // EXPECT_EQ on char pointers compares addresses, not characters, which is what this test is
    // about; EXPECT_STREQ would accept any empty text.
    EXPECT_EQ(driver.requests[0].textEsSi, kOwnEmpty);
    EXPECT_EQ(driver.requests[1].textEsSi, kOwnEmpty);
    EXPECT_EQ(driver.requests[1].textDsDi, kOwnEmpty);
}

TEST_F(ClientRequests, NullTextsTravelAsAnEmptyText) {
    kvDrawIcon(1, 1, nullptr, nullptr);
    // The edit box is included because it is the one call here that otherwise passes a writable
    // buffer; given null it must send an empty text to read but no buffer.
    kvEditBox(1, 1, 4, 1, 1, nullptr);
    ASSERT_EQ(driver.requests.size(), 2u);
    for (const Registers& r : driver.requests) {
        // Checked fatally before the next line dereferences the pointer.
        ASSERT_NE(r.textEsSi, nullptr);
        EXPECT_EQ(*r.textEsSi, '\0');
        EXPECT_EQ(r.bufferEsSi, nullptr) << "nowhere to write for the driver";
    }
    // Only the icon call, the first request, has a second text in DS:DI.
    ASSERT_NE(driver.requests[0].textDsDi, nullptr);
    EXPECT_EQ(*driver.requests[0].textDsDi, '\0');
}

TEST_F(ClientRequests, OnlyTheEditBoxHandsTheDriverAWritableBuffer) {
    char buffer[8] = "ab";
    // Stays set for all three calls, but the handler writes only where bufferEsSi is not null. It
    // copies the whole text without looking at the length in DX, so the text must fit the buffer:
    // "typed" takes 5 + 1 of the 8 bytes.
    driver.typedText = "typed";
    kvEditBox(120, 140, 7, 1, 1, buffer);
    kvWindow(0, 0, 1, 1, "w");
    kvListBox(0, 0, 0, 1, 1, 1, 0, 0, 0, "a,");
    ASSERT_EQ(driver.requests.size(), 3u);
    // The text to show and the buffer to fill are one and the same address. The recorded request
    // holds pointers, so reading its text now would give "typed" and no longer "ab".
    EXPECT_EQ(driver.requests[0].textEsSi, buffer);
    EXPECT_EQ(driver.requests[0].bufferEsSi, buffer);
    EXPECT_STREQ(buffer, "typed") << "the driver writes into the caller's own buffer";
    EXPECT_EQ(driver.requests[1].bufferEsSi, nullptr);
    EXPECT_EQ(driver.requests[2].bufferEsSi, nullptr);
}

// The driver's table of request shapes says what each procedure sends and
// reads back; a real-mode caller's request is shown by it.
TEST_F(ClientRequests, EachProcedureSendsTheShapeTheDriverDescribes) {
    using namespace machine;
    for (const RequestCase& c : kCases) {
        SCOPED_TRACE(c.call);
        driver.requests.clear();
        // The value is ignored; only the recorded request matters here.
        c.make();
        ASSERT_EQ(driver.requests.size(), 1u);
        const Registers& sent = driver.requests.front();
        // The shape depends on the function number alone, so all rows of one function must mark
        // the same fields, whatever their arguments.
        const RequestShape shape = driver::requestShape(sent.ah());
        if (sent.ah() == 0) {  // a selector out of range: no function at all
            // Such a request still marks its registers, so comparing its set with the empty shape
            // of function 0 would fail; the row ends here.
            EXPECT_EQ(shape.sent, 0);
            continue;
        }
        // Compares the marks themselves, so a call that sends only AH differs from one that sends
        // all of AX.
        EXPECT_EQ(shape.sent, sent.set);
        EXPECT_EQ(shape.readBack, sent.readBack);
        // Holds for the edit box row because it passes a real buffer. A row calling kvEditBox with
        // a null text would send no buffer while the shape, chosen by function number, still says
        // the driver writes one.
        EXPECT_EQ(shape.writesEsSi, sent.bufferEsSi != nullptr);
    }
}

// The same request made by real-mode code, with its registers loaded as the
// compiled call loaded the record and its texts in the machine's memory,
// gives the same trace line.
TEST_F(ClientRequests, ARealModeRequestTracesAsTheCompiledCall) {
    using namespace machine;
    // The booted machine's own memory, where the texts are placed for the simulated real-mode
    // caller.
    Memory& memory = kvis::kvMachine().memory();
    constexpr std::uint16_t kTextSegment = 0x2000;
    for (const RequestCase& c : kCases) {
        SCOPED_TRACE(c.call);
        driver.requests.clear();
        c.make();
        ASSERT_EQ(driver.requests.size(), 1u);
        const Registers sent = driver.requests.front();  // a copy: the driver's answers add requests
        if (sent.ah() == 0) continue;                    // no function: real-mode code's words are all shown
        // The handler overwrites the word fields in place, so it works on a second copy and `sent`
        // keeps the request as it was for the trace line.
        Registers answer = sent;
        RecordingDriver::handle(&driver, answer);
        const std::string compiled = formatTraceLine(kDriverVector, sent, answer);

        // Every register is loaded, including those the call did not mark; the shape passed to
        // requestFromState decides which of them count. ES and DS are set first because `place`
        // replaces them for a text, while a plain number in ES, as kvSlider sends, has to remain.
        CpuState state;
        state.setReg16(kEAX, sent.ax);
        state.setReg16(kEBX, sent.bx);
        state.setReg16(kECX, sent.cx);
        state.setReg16(kEDX, sent.dx);
        state.setReg16(kESI, sent.si);
        state.setReg16(kEDI, sent.di);
        state.setReg16(kEBP, sent.bp);
        state.sreg[kES] = sent.es;
        state.sreg[kDS] = sent.ds;
        // Copies a text with its NUL to the given offset of kTextSegment and reports that address
        // through the two references. The byte is written before it is tested, so the NUL is
        // stored too and an empty text still writes one byte. Memory is not cleared between rows,
        // so that NUL is what cuts off a longer text left by an earlier row.
        auto place = [&](const char* text, std::uint16_t offset, std::uint16_t& segment, std::uint16_t& reg) {
            segment = kTextSegment;
            reg = offset;
            for (std::uint16_t i = 0;; ++i) {
                memory.write8(kTextSegment, static_cast<std::uint16_t>(offset + i),
                              static_cast<std::uint8_t>(text[i]));
                if (text[i] == 0) break;
            }
        };
        // The offsets pass through locals because the general registers are set by setReg16, while
        // the segment registers can be bound to a reference directly.
        std::uint16_t si = 0, di = 0;
        // The comma operator keeps both steps under the one `if`: the text is placed first, which
        // sets si, and then SI is loaded from it. The two texts start at 0x0100 and 0x0800,
        // leaving 0x700 = 1792 bytes for the first, far more than the table's texts need.
        if (sent.set & kFieldTextEsSi)
            place(sent.textEsSi, 0x0100, state.sreg[kES], si), state.setReg16(kESI, si);
        if (sent.set & kFieldTextDsDi)
            place(sent.textDsDi, 0x0800, state.sreg[kDS], di), state.setReg16(kEDI, di);

        const Registers fromState = requestFromState(state, memory, driver::requestShape(sent.ah()));
        Registers realAnswer = fromState;
        // The same handler with the same answer words, so a difference between the two lines can
        // only come from the request.
        RecordingDriver::handle(&driver, realAnswer);
        // The texts now lie at 0x2000:0x0100 and 0x2000:0x0800 instead of at the program's
        // addresses, so the lines agree only if the trace shows a text by its characters and not
        // by its segment and offset.
        EXPECT_EQ(formatTraceLine(kDriverVector, fromState, realAnswer), compiled);
    }
}

}  // namespace
