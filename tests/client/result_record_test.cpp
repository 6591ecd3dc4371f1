// Result records of services 0x0C and 0x0E: little-endian words at byte
// offsets 1, 3 and 5 of the caller's record, and not one byte more. The
// record is placed at every alignment inside a sentinel-filled buffer.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>

#include "client/kvis_client.h"
#include "client/recording_driver.h"

namespace {

using namespace kvis;
using kvis_test::RecordingDriver;

constexpr std::uint8_t kSentinel = 0xA5;
constexpr std::size_t kBufferSize = 16;

class ResultRecords : public ::testing::TestWithParam<std::size_t> {
protected:
    void SetUp() override {
        kvis_test::bootWithRecordingDriver(driver);
        buffer.fill(kSentinel);
    }
    // What the buffer must hold: sentinels, with `slots` (low byte first)
    // written from byte 1 of the record on.
    std::array<std::uint8_t, kBufferSize> expected(std::initializer_list<std::uint16_t> slots) const {
        std::array<std::uint8_t, kBufferSize> want;
        want.fill(kSentinel);
        std::size_t at = GetParam() + 1;
        for (std::uint16_t slot : slots) {
            want[at++] = static_cast<std::uint8_t>(slot & 0xFF);
            want[at++] = static_cast<std::uint8_t>(slot >> 8);
        }
        return want;
    }
    ResultRecord record() { return buffer.data() + GetParam(); }

    RecordingDriver driver;
    std::array<std::uint8_t, kBufferSize> buffer{};
};

TEST_P(ResultRecords, Service0CWritesSiThenEsIntoSlotsOneAndTwo) {
    kvService0C(10, 20, record());
    EXPECT_EQ(buffer, expected({driver.answer.si, driver.answer.es}));
}

TEST_P(ResultRecords, Service0EWritesBxCxDxIntoSlotsOneToThree) {
    kvService0E(1, record());
    EXPECT_EQ(buffer, expected({driver.answer.bx, driver.answer.cx, driver.answer.dx}));
}

TEST_P(ResultRecords, ByteZeroKeepsWhatTheCallerPutThere) {
    record()[0] = 0x42;
    kvService0E(1, record());
    kvService0C(1, 1, record());
    EXPECT_EQ(record()[0], 0x42);
}

// Record at offsets 0 to 3 of the buffer: aligned and unaligned, odd and even.
INSTANTIATE_TEST_SUITE_P(AtEachAlignment, ResultRecords, ::testing::Values(0, 1, 2, 3),
                         [](const ::testing::TestParamInfo<std::size_t>& p) {
                             return "Offset" + std::to_string(p.param);
                         });

TEST(ResultRecordsWithoutRecord, ANullRecordIsStillSentAndReceivesNothing) {
    RecordingDriver driver;
    kvis_test::bootWithRecordingDriver(driver);
    kvService0C(1, 2, nullptr);
    kvService0E(3, nullptr);
    EXPECT_EQ(driver.requests.size(), 2u);
}

}  // namespace
