// INT 21h: drives (0Eh, 19h), vectors (25h, 35h), date and time (2Ah-2Dh),
// the version (30h) and Ctrl+Break checking (33h).
#include <algorithm>
#include <ctime>

#include "machine/dos/dos_files.h"
#include "machine/dos/dos_kernel_impl.h"
#include "machine/pc/clock.h"

namespace machine::dos {

namespace {

// The date the steady clock shows, so that every run sees the same one.
constexpr int kSteadyYear = 1994, kSteadyMonth = 6, kSteadyDay = 1;
constexpr std::uint8_t kLastDrive = 26;  // LASTDRIVE=Z
// The BIOS data area's timer count and midnight flag, which the timer
// interrupt keeps: DOS's clock reads and sets the time there.
constexpr std::uint16_t kBiosData = 0x0040;
constexpr std::uint16_t kTickCount = 0x6C;
constexpr std::uint16_t kMidnightFlag = 0x70;

// The count is 32 bits wide, low word first: 0010h at 6Ch and 0001h at 6Eh make 00010010h, or
// 65552 ticks.
std::uint32_t biosTicks(const Memory& memory) {
    return static_cast<std::uint32_t>(memory.read16(kBiosData, kTickCount)) |
           static_cast<std::uint32_t>(memory.read16(kBiosData, kTickCount + 2)) << 16;
}

// A midnight the timer passed moves DOS's date on a day; DOS takes the
// flag, as the BIOS hands it out once.
void takeMidnight(DosKernel::Impl& k) {
    if (k.memory.read8(kBiosData, kMidnightFlag) == 0) return;
    // Without clearing the flag, each later reading of the date or time would add another day.
    k.memory.write8(kBiosData, kMidnightFlag, 0);
    ++k.dayOffset;
}

// Days since 1 January 1970 of a civil date (proleptic Gregorian).
std::int32_t daysFromCivil(int year, int month, int day) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the very end. 1 January 1970 becomes day 306 of year 1969, which comes to
    // 719468 before the last subtraction and so to 0.
    year -= month <= 2;
    // Rounds down for negative years too, where plain division would round towards zero.
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int yoe = year - era * 400;
    // From March on, month lengths repeat every five months in 153 days, which this division
    // reproduces: April, month 1, starts at (153 + 2) / 5 = 31.
    const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct CivilDate {
    int year, month, day;
};

// The inverse of daysFromCivil, with the same March-based years and 400-year eras of 146097 days.
CivilDate civilFromDays(std::int32_t z) {
    z += 719468;
    const int era = (z >= 0 ? z : z - 146096) / 146097;
    const int doe = z - era * 146097;
    // Takes out the leap days before dividing by 365. On an era's last day, 146096, this is
    // (146096 - 100 + 4 - 1) / 365 = 399; without the corrections it would give 400.
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int mp = (5 * doy + 2) / 153;
    const int day = doy - (153 * mp + 2) / 5 + 1;
    const int month = mp + (mp < 10 ? 3 : -9);
    return {yoe + era * 400 + (month <= 2), month, day};
}

bool validDate(int year, int month, int day) {
    if (year < 1980 || year > 2099 || month < 1 || month > 12 || day < 1) return false;
    // A day past the month's end rolls over when converted back: 30 February 1994 returns as 2
    // March, so the months differ. Days come from a byte, too few to reach the same month a year
    // later.
    return civilFromDays(daysFromCivil(year, month, day)).month == month;
}

// The day before dayOffset is added: fixed for the steady clock, otherwise the host's local date,
// with the fixed date again if the host can't convert its time.
std::int32_t machineToday(ClockKind clock) {
    if (clock == ClockKind::Steady) return daysFromCivil(kSteadyYear, kSteadyMonth, kSteadyDay);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) return daysFromCivil(kSteadyYear, kSteadyMonth, kSteadyDay);
    return daysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

// A day has 8,640,000 hundredths of a second; the time is scaled from those to timer ticks.
std::int64_t ticksOfTime(int hour, int minute, int second, int hundredths) {
    const std::int64_t centiseconds = ((hour * 60 + minute) * 60 + second) * 100 + hundredths;
    // Rounded up, so that the time read back is never before the time set.
    return (centiseconds * Clock::kTicksPerDay + 8'640'000 - 1) / 8'640'000;
}

void getDate(DosKernel::Impl& k, CpuState& s) {
    // A midnight still waiting in the flag has to be counted before the offset is used.
    takeMidnight(k);
    const std::int32_t days = machineToday(k.clock) + k.dayOffset;
    const CivilDate date = civilFromDays(days);
    s.setReg16(kECX, static_cast<std::uint16_t>(date.year));
    s.setReg8(6, static_cast<std::uint8_t>(date.month));
    s.setReg8(2, static_cast<std::uint8_t>(date.day));
    // Adding 11, which is 4 + 7, keeps the sum positive for days before 1970 as well. 1 June 1994
    // is day 8917, remainder 6, and 17 % 7 gives 3, a Wednesday.
    s.setReg8(0, static_cast<std::uint8_t>((days % 7 + 11) % 7));  // 1 January 1970 was a Thursday (4)
}

void setDate(DosKernel::Impl& k, CpuState& s) {
    const int year = s.reg16(kECX), month = s.reg8(6), day = s.reg8(2);
    if (!validDate(year, month, day)) {
        s.setReg8(0, 0xFF);
        return;
    }
    // Only the distance from the machine's date is kept, so the host's clock stays untouched and
    // the set date moves on with it.
    k.dayOffset = daysFromCivil(year, month, day) - machineToday(k.clock);
    s.setReg8(0, 0);
}

void getTime(DosKernel::Impl& k, CpuState& s) {
    takeMidnight(k);
    const std::int64_t day = Clock::kTicksPerDay;
    const std::int64_t ticks = static_cast<std::int64_t>(biosTicks(k.memory)) % day;
    const std::int64_t centiseconds = ticks * 8'640'000 / day;
    // 4,530,607 hundredths come out as CH = 12, CL = 35, DH = 6 and DL = 7, that is 12:35:06.07.
    s.setReg8(5, static_cast<std::uint8_t>(centiseconds / 360000));
    s.setReg8(1, static_cast<std::uint8_t>(centiseconds / 6000 % 60));
    s.setReg8(6, static_cast<std::uint8_t>(centiseconds / 100 % 60));
    s.setReg8(2, static_cast<std::uint8_t>(centiseconds % 100));
}

void setTime(DosKernel::Impl& k, CpuState& s) {
    const int hour = s.reg8(5), minute = s.reg8(1), second = s.reg8(6), hundredths = s.reg8(2);
    if (hour > 23 || minute > 59 || second > 59 || hundredths > 99) {
        s.setReg8(0, 0xFF);
        return;
    }
    // Rounding up can turn 23:59:59.99 into a full day's ticks, which getTime would read back as
    // 00:00, so the count stops one short.
    const auto ticks = static_cast<std::uint32_t>(
        std::min<std::int64_t>(ticksOfTime(hour, minute, second, hundredths), Clock::kTicksPerDay - 1));
    k.memory.write16(kBiosData, kTickCount, static_cast<std::uint16_t>(ticks));
    k.memory.write16(kBiosData, kTickCount + 2, static_cast<std::uint16_t>(ticks >> 16));
    s.setReg8(0, 0);
}

void version(CpuState& s) {
    const std::uint8_t al = s.reg8(0);
    s.setReg16(kEAX, 0x0005);                // DOS 5.0: AL major, AH minor
    s.setReg8(7, al == 0x01 ? 0x00 : 0xFF);  // BH: the OEM number, or (AL = 1) the version flags
    s.setReg8(3, 0);
    s.setReg16(kECX, 0);
}

void breakChecking(DosKernel::Impl& k, CpuState& s) {
    switch (s.reg8(0)) {
        case 0x00:
            s.setReg8(2, k.breakChecking ? 1 : 0);
            return;
        case 0x01:
            // Only DL = 1 turns checking on; other values turn it off.
            k.breakChecking = s.reg8(2) == 1;
            return;
        case 0x05:
            s.setReg8(2, 3);  // started from C:
            return;
        case 0x06:  // the true version
            // BL is the major version 5 and BH the minor version 0.
            s.setReg16(kEBX, 0x0005);
            s.setReg16(kEDX, 0);
            return;
        default:
            s.setReg8(0, 0xFF);
            return;
    }
}

}  // namespace

void systemService(DosKernel::Impl& k, CpuState& s) {
    Memory& memory = k.memory;
    switch (s.reg8(4)) {
        case 0x0E:
            k.files.selectDisk(s.reg8(2));
            // AL reports the number of drive letters, whichever drive was asked for.
            s.setReg8(0, kLastDrive);
            return;
        case 0x19:
            s.setReg8(0, k.files.currentDisk());
            return;
        case 0x25: {
            // Vectors lie at 0000:0000, four bytes each, offset before segment: INT 21h has its
            // own at 33 * 4 = 0084h.
            const auto slot = static_cast<std::uint16_t>(s.reg8(0) * 4);
            memory.write16(0, slot, s.reg16(kEDX));
            memory.write16(0, static_cast<std::uint16_t>(slot + 2), s.sreg[kDS]);
            return;
        }
        case 0x35: {
            const auto slot = static_cast<std::uint16_t>(s.reg8(0) * 4);
            s.setReg16(kEBX, memory.read16(0, slot));
            s.sreg[kES] = memory.read16(0, static_cast<std::uint16_t>(slot + 2));
            return;
        }
        case 0x2A:
            getDate(k, s);
            return;
        case 0x2B:
            setDate(k, s);
            return;
        case 0x2C:
            getTime(k, s);
            return;
        case 0x2D:
            setTime(k, s);
            return;
        case 0x30:
            version(s);
            return;
        case 0x33:
            breakChecking(k, s);
            return;
        default:
            s.setReg8(0, 0);
            k.unknown(s);
            return;
    }
}

}  // namespace machine::dos
