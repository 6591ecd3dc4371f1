// Real-mode registers into the request record and back: the fields of the
// shape, texts in memory, the edit buffer only outside the ROM, bytes
// written past the end of memory wrapping round, and the flags of the answer
// reaching the caller's FLAGS image.
#include "machine/run/request_bridge.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/in_process.h"

namespace {

using namespace machine;

// EAX gets a nonzero upper half so that the tests can tell a 16-bit read from a 32-bit one, and
// see whether an answer leaves that half alone. The other registers hold values that fit in 16
// bits. SS, ESP and EFLAGS keep the defaults of CpuState, so a test that needs a stack or flags
// sets them itself.
CpuState stateWith(std::uint16_t es, std::uint16_t si, std::uint16_t ds, std::uint16_t di) {
    CpuState s;
    s.gpr[kEAX] = 0xABCD1B10;
    s.gpr[kEBX] = 0x000000DC;
    s.gpr[kECX] = 0x000000A0;
    s.gpr[kEDX] = 0x00000A0A;
    s.gpr[kESI] = si;
    s.gpr[kEDI] = di;
    s.gpr[kEBP] = 0;
    s.sreg[kES] = es;
    s.sreg[kDS] = ds;
    return s;
}

// The loop runs up to and including strlen, so the closing NUL is stored as well. The offset is
// cut to 16 bits, so a text that passes FFFFh goes on at the start of the same segment.
void writeText(Memory& memory, std::uint16_t segment, std::uint16_t offset, const char* text) {
    for (std::size_t i = 0; i <= std::strlen(text); ++i)
        memory.write8(segment, static_cast<std::uint16_t>(offset + i), static_cast<std::uint8_t>(text[i]));
}

class RequestBridge : public ::testing::Test {
protected:
    void SetUp() override { testing_support::bootHeadless(testing_support::headlessSettings(), false); }
    Memory& memory() { return kvis::kvMachine().memory(); }
};

TEST_F(RequestBridge, TheShapeNamesTheFieldsAndTextsPointIntoMemory) {
    writeText(memory(), 0x2000, 0x0010, "SVGA...");
    // The shape lists the fields sent, the fields read back, and whether the service writes its
    // text. The last is false here, which is why bufferEsSi has to stay null although the same
    // address is given as a text.
    const RequestShape shape{kFieldAX | kFieldBX | kFieldES | kFieldSI | kFieldTextEsSi, kFieldBX, false};
    const Registers r = requestFromState(stateWith(0x2000, 0x0010, 0, 0), memory(), shape);
    EXPECT_EQ(r.set, shape.sent);
    EXPECT_EQ(r.readBack, kFieldBX);
    EXPECT_EQ(r.ax, 0x1B10) << "the low 16 bits of EAX";
    ASSERT_NE(r.textEsSi, nullptr);
    EXPECT_STREQ(r.textEsSi, "SVGA...");
    // The pointer itself is compared, not only the text: 2000h * 16 + 0010h = 20010h. A copy with
    // the same characters would fail here.
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(r.textEsSi), memory().data() + 0x20010);
    EXPECT_EQ(r.textDsDi, nullptr);
    EXPECT_EQ(r.bufferEsSi, nullptr) << "only a service that writes its text gets a buffer";
}

TEST_F(RequestBridge, AnUndescribedFunctionSendsEveryWordAndReadsNothing) {
    const Registers r = requestFromState(stateWith(1, 2, 3, 4), memory(), RequestShape{});
    // The default shape still sends the segment and index registers as plain words. No text bit is
    // among them, so no pointer into memory is formed from ES:SI.
    EXPECT_EQ(r.set, kFieldAX | kFieldBX | kFieldCX | kFieldDX | kFieldSI | kFieldDI | kFieldES | kFieldDS |
                         kFieldBP);
    EXPECT_EQ(r.readBack, 0);
    EXPECT_EQ(r.textEsSi, nullptr);
}

TEST_F(RequestBridge, AnEditBufferIsWritableOnlyBelowTheRom) {
    struct Case {
        std::uint16_t segment;
        bool writable;
    };
    // The cases sit on both sides of the limit: EFFF:0000 is linear EFFF0h, the last paragraph
    // below F0000h, and F000:0000 is the first address of the ROM. The text stays readable in all
    // four; only the writable pointer is withheld.
    const Case cases[] = {{0x2000, true}, {0xEFFF, true}, {0xF000, false}, {0xFFFF, false}};
    const RequestShape shape{kFieldAX | kFieldES | kFieldSI | kFieldTextEsSi, kFieldBX, true};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.segment);
        const Registers r = requestFromState(stateWith(c.segment, 0, 0, 0), memory(), shape);
        EXPECT_NE(r.textEsSi, nullptr);
        EXPECT_EQ(r.bufferEsSi != nullptr, c.writable);
    }
}

TEST_F(RequestBridge, ATextAtTheEndOfMemoryEndsInThePad) {
    // FFFF:000C is linear FFFFCh, four bytes before the end. All four are filled and no NUL is
    // stored, so the string can end only at a zero byte in the pad behind memory.
    for (std::uint32_t at = Memory::kSize - 4; at < Memory::kSize; ++at) memory().data()[at] = 'x';
    const RequestShape shape{kFieldAH | kFieldES | kFieldSI | kFieldTextEsSi, 0, false};
    const Registers r = requestFromState(stateWith(0xFFFF, 0x000C, 0, 0), memory(), shape);
    EXPECT_STREQ(r.textEsSi, "xxxx");
}

TEST_F(RequestBridge, BytesWrittenPastTheEndWrapToAddressZero) {
    // A nonzero byte at address 0 makes the wrap visible, because 'c' has to replace it.
    memory().data()[0] = 0x55;
    const RequestShape shape{kFieldAX | kFieldES | kFieldSI | kFieldTextEsSi, kFieldBX, true};
    // A buffer just below the ROM, written by a service across the end of memory.
    CpuState s = stateWith(0xEFFF, 0x0000, 0, 0);
    const Registers r = requestFromState(s, memory(), shape);
    ASSERT_NE(r.bufferEsSi, nullptr);
    // The write starts two bytes before the end, so 'a' and 'b' stay in memory while "cdef" and
    // its NUL land in the pad. The pad is host memory that the real-mode program would see at
    // addresses 0 to 4.
    char* end = reinterpret_cast<char*>(memory().data()) + Memory::kSize - 2;
    std::memcpy(end, "abcdef", 7);  // two bytes inside, five (with the NUL) beyond
    // This call moves the overflow, so it has to come after the service's write and before memory
    // is looked at.
    answerToState(r, s, memory());
    EXPECT_EQ(memory().data()[Memory::kSize - 2], 'a');
    EXPECT_EQ(std::memcmp(memory().data(), "cdef", 5), 0) << "the tail and its NUL at address 0";
    // The pad must be zero again afterwards, or a later text that runs to the end of memory would
    // not end there.
    for (std::uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(memory().data()[Memory::kSize + i], 0) << "pad byte " << i;
}

TEST_F(RequestBridge, TheAnswerReplacesTheWordsAndKeepsTheUpperHalves) {
    CpuState s = stateWith(1, 2, 3, 4);
    // The answer starts as a copy of the request, so CX still holds the caller's value when it is
    // written back. Only the four words assigned below differ.
    Registers answer = requestFromState(s, memory(), RequestShape{});
    answer.ax = 0x1111;
    answer.bx = 0x2222;
    answer.es = 0x3333;
    answer.bp = 0x4444;
    answerToState(answer, s, memory());
    EXPECT_EQ(s.gpr[kEAX], 0xABCD1111u);
    EXPECT_EQ(s.reg16(kEBX), 0x2222);
    EXPECT_EQ(s.reg16(kECX), 0x00A0) << "a word the service left alone stays";
    EXPECT_EQ(s.sreg[kES], 0x3333);
    EXPECT_EQ(s.reg16(kEBP), 0x4444);
}

TEST_F(RequestBridge, TheServicesArithmeticFlagsReachTheFlagsImage) {
    struct Case {
        std::uint16_t image;
        std::uint32_t service;
        std::uint16_t merged;
    };
    // The service decides CF, PF, AF, ZF, SF and OF, together 08D5h; the other bits come from the
    // caller. In the last row F2D7h without that mask is F202h, and adding the service's 08D5h
    // gives FAD7h.
    const Case cases[] = {
        {0x0202, 0x0003, 0x0203},  // CF set by the service, IF of the caller kept
        {0x02C3, 0x0002, 0x0202},  // CF, ZF and SF cleared by the service
        {0x0702, 0x0846, 0x0F46},  // OF, ZF and PF set; DF, IF and TF of the caller kept
        {0xF2D7, 0x08D5 | 0x0200, 0xFAD7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        CpuState s;
        s.sreg[kSS] = 0x3000;
        // An INT pushes FLAGS, CS and IP in that order, so with SP at FFF0h the IP lies at FFF0h,
        // CS at FFF2h and the FLAGS image at FFF4h.
        s.setReg16(kESP, 0xFFF0);
        s.eflags = c.service;
        memory().write16(0x3000, 0xFFF4, c.image);
        mergeFlagsIntoFrame(s, memory());
        EXPECT_EQ(memory().read16(0x3000, 0xFFF4), c.merged);
        EXPECT_EQ(memory().read16(0x3000, 0xFFF0), 0) << "IP and CS untouched";
    }
}

}  // namespace
