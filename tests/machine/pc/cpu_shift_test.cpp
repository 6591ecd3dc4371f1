// Shifts, rotates and double shifts: counts of 0 (nothing changes, not even
// the flags), 1, and more than the width (the count is masked to five bits);
// then the decimal adjustments. Where the manuals leave a flag undefined the
// cases pin this processor's choice (see cpu_alu.h): OF by the one-bit rule
// on the last step, AF 0.
#include "cpu_test_fixture.h"

namespace cpu_test {
namespace {

using CpuShift = CpuTest;

TEST_F(CpuShift, ShiftsSetCarryFromTheLastBitOutAndLeaveFlagsAloneForCountZero) {
    SKIP_WITHOUT_NASM();
    const ArithCase cases[] = {
        {"shl al, 1", 0x81, 0, AF, 0x02, CF | OF},
        {"shl al, cl", 0x81, 0, CF | ZF | AF, 0x81, CF | ZF | AF, 0},  // count 0
        {"shl al, cl", 0x01, 0, 0, 0x00, CF | PF | ZF | OF, 8},
        {"shl al, cl", 0xFF, 0, 0, 0x00, PF | ZF, 9},   // everything went out before the last step
        {"shl al, cl", 0x40, 0, 0, 0x80, SF | OF, 33},  // 33 is masked to 1
        {"shl ax, cl", 0x0001, 0, 0, 0x0000, CF | PF | ZF | OF, 16},
        {"shl eax, cl", 0x1, 0, PF, 0x1, PF, 32},              // 32 is masked to 0
        {"shl eax, 31", 0x3, 0, 0, 0x80000000, CF | PF | SF},  // OF: CF 1, top 1
        {"shr al, 1", 0x81, 0, 0, 0x40, CF | OF},
        {"shr al, cl", 0xF8, 0, 0, 0x0F, CF | PF, 4},
        {"shr ax, cl", 0x8000, 0, 0, 0x0000, CF | PF | ZF, 16},
        {"sar al, 1", 0x81, 0, 0, 0xC0, CF | PF | SF},
        {"sar al, cl", 0x80, 0, 0, 0xFF, CF | PF | SF, 31},
        {"sar ax, 4", 0x7FF0, 0, 0, 0x07FF, PF},
        {"db 0xD0, 0xF0", 0x40, 0, 0, 0x80, SF | OF},  // D0 /6: the undocumented SAL is SHL
    };
    for (const ArithCase& c : cases) check(c);
}

TEST_F(CpuShift, RotatesChangeOnlyCarryAndOverflow) {
    SKIP_WITHOUT_NASM();
    const ArithCase cases[] = {
        {"rol al, 1", 0x81, 0, ZF | SF, 0x03, CF | ZF | SF | OF},
        {"rol al, cl", 0x81, 0, ZF, 0x81, CF | ZF, 8},  // a whole turn still sets CF from bit 0
        {"rol ax, 4", 0x1234, 0, 0, 0x2341, CF | OF},
        {"ror al, 1", 0x01, 0, 0, 0x80, CF | OF},
        {"ror eax, 8", 0x12345678, 0, 0, 0x78123456, OF},
        {"rcl al, 1", 0x80, 0, CF, 0x01, CF | OF},
        {"rcl al, cl", 0x55, 0, CF, 0x55, CF, 9},   // nine bits: a whole turn
        {"rcl al, cl", 0x55, 0, CF, 0xAB, OF, 10},  // 10 mod 9 = 1
        {"rcr al, 1", 0x01, 0, 0, 0x00, CF},
        {"rcr al, 1", 0x00, 0, CF, 0x80, OF},
        {"rcr ax, cl", 0x1234, 0, 0, 0x1234, 0, 17},
        {"rcr eax, cl", 0x1, 0, 0, 0x0, CF, 1},
    };
    for (const ArithCase& c : cases) check(c);
}

TEST_F(CpuShift, DoubleShiftsFillFromTheSecondOperand) {
    SKIP_WITHOUT_NASM();
    const ArithCase cases[] = {
        {"shld ax, bx, 4", 0x1234, 0x5678, 0, 0x2345, CF | OF},
        {"shrd ax, bx, 4", 0x1234, 0x5678, 0, 0x8123, SF | OF},
        {"shld eax, ebx, cl", 0x12345678, 0x9ABCDEF0, ZF, 0x12345678, ZF, 0},
        {"shld eax, ebx, cl", 0x12345678, 0x9ABCDEF0, 0, 0x23456789, CF | OF, 4},
        {"shrd eax, ebx, 8", 0x12345678, 0xAABBCCDD, 0, 0xDD123456, PF | SF},
        {"shld ax, bx, cl", 0x8000, 0x0000, 0, 0x0000, CF | PF | ZF | OF, 1},
        {"shld eax, ebx, 16", 0x00010000, 0x12345678, 0, 0x00001234,
         CF | OF},  // CF: bit 16 of the destination
        {"shld eax, ebx, 16", 0xFFFEFFFF, 0x12345678, 0, 0xFFFF1234, SF | OF},
        {"shrd ax, bx, 1", 0x0001, 0x0000, 0, 0x0000, CF | PF | ZF},
    };
    for (const ArithCase& c : cases) check(c);
}

TEST_F(CpuShift, DecimalAdjustmentsFollowTheManualsTables) {
    SKIP_WITHOUT_NASM();
    const ArithCase cases[] = {
        {"daa", 0x11, 0, AF, 0x17, AF | PF},  // 09 + 08
        {"daa", 0x9A, 0, 0, 0x00, CF | PF | AF | ZF},
        {"daa", 0x00, 0, CF, 0x60, CF | PF},
        {"daa", 0x45, 0, OF, 0x45, 0},        // nothing to adjust; OF cleared
        {"das", 0x0F, 0, AF, 0x09, AF | PF},  // 10 - 01
        {"das", 0xFF, 0, CF | AF, 0x99, CF | PF | AF | SF},
        {"aaa", 0x000F, 0, ZF, 0x0105, CF | AF | ZF},  // OF, SF, ZF, PF kept
        {"aaa", 0x0005, 0, SF, 0x0005, SF},
        {"aaa", 0x00FA, 0, 0, 0x0200, CF | AF},  // AL + 6 carries into AH (80286 and later)
        {"aas", 0x020F, 0, 0, 0x0109, CF | AF},
        {"aas", 0x0100, 0, AF, 0xFF0A, CF | AF},
        {"aam", 0x003F, 0, CF | OF | AF, 0x0603, PF},  // CF, OF, AF cleared
        {"aam 16", 0x003F, 0, 0, 0x030F, PF},
        {"aad", 0x0603, 0, 0, 0x003F, PF},
        {"aad 16", 0x030F, 0, 0, 0x003F, PF},
        {"aad", 0x0000, 0, 0, 0x0000, PF | ZF},
    };
    for (const ArithCase& c : cases) check(c);
}

}  // namespace
}  // namespace cpu_test
