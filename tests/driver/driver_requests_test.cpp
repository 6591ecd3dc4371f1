// Hostile requests for the resident driver: thousands of requests with
// random function numbers, sub-functions, words and texts, sent straight to
// interrupt 0x64 the way a program's registers would carry them. The driver
// must answer every one: no crash, no hang, no write outside the caller's
// edit buffer (guard bytes after each buffer are checked), and no memory
// that grows with what a request claims. Waits for the user end because the
// machine plays a short script; when it is used up the run ends with
// "script ended" (exit code 2), which counts as a normal end, and a fresh
// machine takes over from the same random stream.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/in_process.h"
#include "support/run_program.h"

namespace {

using testing_support::ProgramExit;

constexpr std::size_t kGuardBytes = 32;
constexpr char kGuard = '\x5A';
// The largest edit buffer the test hands over; requests claiming more are
// the caller's own fault and are not sent.
constexpr long kMaxBuffer = 1L << 18;

// One edit buffer of exactly the claimed size, with guard bytes after it.
struct EditBuffer {
    std::vector<char> bytes;
    std::size_t size = 0;  // columns x lines + 1 (the NUL)
    std::string what;      // the request, for the failure message
    bool guardIntact() const {
        for (std::size_t i = size; i < bytes.size(); ++i)
            if (bytes[i] != kGuard) return false;
        return true;
    }
};

class HostileRequests {
public:
    explicit HostileRequests(std::uint32_t seed) : random_(seed) {}

    std::uint16_t word() {
        static constexpr std::array<int, 22> kEdges = {0,   1,   -1,   2,    0x7FFF, -0x8000, 0x7FFE, -0x7FFF,
                                                       639, 640, 479,  480,  799,    800,     1023,   1024,
                                                       767, 768, -640, -480, 255,    256};
        switch (pick(4)) {
            case 0:
                return static_cast<std::uint16_t>(kEdges[pick(kEdges.size())]);
            case 1:
                return static_cast<std::uint16_t>(pick(1100));  // on the screen, or just beyond
            case 2:
                return static_cast<std::uint16_t>(pick(64));
            default:
                return static_cast<std::uint16_t>(pick(0x10000));
        }
    }
    std::uint8_t byte() { return static_cast<std::uint8_t>(pick(3) == 0 ? pick(4) : pick(256)); }

    std::string text() {
        switch (pick(12)) {
            case 0:
                return "";
            case 1:
                return randomBytes(5000);
            case 2: {
                std::string rows;
                for (int i = 0; i < 2000; ++i) rows += "Row " + std::to_string(i) + ",";
                return rows;
            }
            case 3:
                return std::string(5000, 'W');  // no commas
            case 4:
                return std::string(3000, ',');  // only commas
            case 5:
                return "images\\flower16.bmp";
            case 6:
                return "icons\\star.ico";
            case 7:
                return "images\\" + randomBytes(12);  // no such file, odd bytes
            case 8:
                return "\\";  // a directory
            case 9:
                return std::string(300, '\\') + "..";
            default:
                return randomBytes(pick(40));
        }
    }

    std::size_t pick(std::size_t n) { return static_cast<std::size_t>(random_() % n); }

private:
    std::string randomBytes(std::size_t n) {
        std::string s(n, ' ');
        for (auto& c : s) c = static_cast<char>(1 + random_() % 255);  // 0x01 to 0xFF
        return s;
    }
    std::mt19937 random_;
};

// The function numbers of the services the driver has, sent more often than
// the rest so that most requests reach real work.
constexpr std::array<std::uint8_t, 20> kServices = {0x0A, 0x0B, 0x0C, 0x0E, 0x0F, 0x10, 0x14,
                                                    0x16, 0x1A, 0x1B, 0x1D, 0x29, 0x2D, 0x2E,
                                                    0x2F, 0x32, 0x3B, 0x3C, 0x3D, 0x3E};
constexpr std::array<int, 14> kModeCodes = {0, 2, 3, 4, 7, 8, 9, 12, 13, 14, 255, -1, 1, 0x7FFF};

std::string describe(const machine::Registers& r, const std::string& text) {
    std::ostringstream s;
    s << std::hex << "AX=" << r.ax << " BX=" << r.bx << " CX=" << r.cx << " DX=" << r.dx << " SI=" << r.si
      << " DI=" << r.di << " ES=" << r.es << std::dec << " text of " << text.size() << " bytes";
    return s.str();
}

std::filesystem::path writeWaitScript(const std::filesystem::path& dir, HostileRequests& rnd, int round) {
    static constexpr std::array<const char*, 16> kKeys = {
        "ESC",    "ENTER",  "TAB",    "DOWN",       "PGDN",      "a",      "SHIFT+TAB", "END",
        "CTRL+A", "CTRL+X", "CTRL+V", "SHIFT+LEFT", "BACKSPACE", "DELETE", "CTRL+HOME", "UP"};
    std::string script;
    for (int i = 0; i < 12; ++i) {
        script += "click " + std::to_string(rnd.pick(700)) + " " + std::to_string(rnd.pick(500)) + "\n";
        script += std::string("key ") + kKeys[rnd.pick(kKeys.size())] + "\n";
        if (i == 6)
            script += "type " + std::string(300, 'x') + "\nshot " + (dir / "shot.png").string() + "\n";
    }
    script += "key ESC\nkey ENTER\nclick 10 10\n";
    return testing_support::writeScript(dir, "round" + std::to_string(round) + ".txt", script);
}

// The user's hand on the controls before a wait: a press, drags anywhere
// (also far off the screen), wheel turns and keys of any code, ending with
// the release so that no control keeps the mouse.
void queueRandomInput(HostileRequests& rnd) {
    using Kind = machine::InputEvent::Kind;
    auto& input = kvis::kvMachine().input();
    auto place = [&rnd](machine::InputEvent& e) {
        const bool far = rnd.pick(5) == 0;
        e.x = far ? static_cast<std::int16_t>(rnd.word()) : static_cast<int>(rnd.pick(1030));
        e.y = far ? static_cast<std::int16_t>(rnd.word()) : static_cast<int>(rnd.pick(780));
    };
    machine::InputEvent e;
    e.button = machine::kButtonLeft;
    e.key.modifiers = static_cast<std::uint8_t>(rnd.pick(8));
    e.kind = Kind::MouseMove;
    place(e);
    input.push(e);
    e.kind = Kind::MouseDown;
    input.push(e);
    const std::size_t steps = rnd.pick(6);
    for (std::size_t i = 0; i < steps; ++i) {
        machine::InputEvent m;
        switch (rnd.pick(3)) {
            case 0:
                m.kind = Kind::Wheel;
                m.wheel = static_cast<int>(rnd.pick(2001)) - 1000;
                place(m);
                break;
            case 1:
                m.kind = Kind::Key;
                m.key = {static_cast<std::uint8_t>(rnd.pick(256)), static_cast<std::uint8_t>(rnd.pick(256)),
                         static_cast<std::uint8_t>(rnd.pick(8))};
                break;
            default:
                m.kind = Kind::MouseMove;
                place(m);
                break;
        }
        input.push(m);
    }
    e.kind = Kind::MouseUp;
    place(e);
    input.push(e);
}

struct RunTally {
    int requests = 0;
    int scriptEnds = 0;
    int buffersChecked = 0;
};

// Sends `count` requests on one machine; returns early when the script ends.
void sendRequests(HostileRequests& rnd, int count, RunTally& tally, std::deque<EditBuffer>& buffers) {
    machine::Machine& pc = kvis::kvMachine();
    std::vector<std::uint16_t> handles;
    for (int i = 0; i < count; ++i) {
        machine::Registers r;
        const std::size_t choice = rnd.pick(8);
        std::uint8_t ah = 0;
        if (choice < 5)
            ah = kServices[rnd.pick(kServices.size())];
        else if (choice < 7)
            ah = static_cast<std::uint8_t>(0x0A + rnd.pick(0x46 - 0x0A + 1));
        else
            ah = static_cast<std::uint8_t>(rnd.pick(256));
        r.ax = static_cast<std::uint16_t>(ah << 8 | rnd.byte());
        r.bx = rnd.word();
        r.cx = rnd.word();
        r.dx = rnd.pick(2) ? rnd.word() : static_cast<std::uint16_t>(rnd.byte() << 8 | rnd.byte());
        r.si = rnd.word();
        r.di = rnd.word();
        r.es = rnd.word();
        r.ds = kvis::kvDataSegment();
        r.set = 0x0FFF;
        // Waits are rare, so that one script lasts for many requests.
        if (ah == 0x3B && rnd.pick(4) != 0) continue;
        if (ah == 0x1B && (r.al() & 0x10) && rnd.pick(3) != 0) r.setAl(r.al() & 0xEF);
        if (ah == 0x0A) {
            r.bx = static_cast<std::uint16_t>(rnd.pick(5) == 0 ? rnd.word()
                                                               : kModeCodes[rnd.pick(kModeCodes.size())]);
            // The large modes are slow to fill: most runs stay in standard VGA.
            if (rnd.pick(3) != 0) r.bx = 0;
        }
        if (ah == 0x32 && !handles.empty() && rnd.pick(4) != 0) r.di = handles[rnd.pick(handles.size())];
        if (ah == 0x1D && !handles.empty() && rnd.pick(2) != 0) r.si = handles[rnd.pick(handles.size())];

        if ((ah == 0x3B || (ah == 0x1B && (r.al() & 0x10))) && rnd.pick(2) == 0) queueRandomInput(rnd);
        const std::string text = rnd.text();
        const std::string label = rnd.text();
        r.textEsSi = text.c_str();
        r.textDsDi = label.c_str();
        if (ah == 0x1A) {
            const int columns = static_cast<std::int16_t>(r.dx), lines = static_cast<std::int16_t>(r.di);
            const long claimed = static_cast<long>(std::max(0, columns)) * std::max(0, lines);
            if (claimed > kMaxBuffer) continue;  // beyond the caller's own buffer: not a request it can make
            EditBuffer b;
            b.size = static_cast<std::size_t>(claimed) + 1;
            b.bytes.assign(b.size + kGuardBytes, kGuard);
            const std::size_t initial = std::min(text.size(), b.size - 1);
            std::memcpy(b.bytes.data(), text.data(), initial);
            b.bytes[initial] = 0;
            b.what = describe(r, text);
            buffers.push_back(std::move(b));
            r.bufferEsSi = buffers.back().bytes.data();
            r.textEsSi = r.bufferEsSi;
        }
        const std::string what = describe(r, text);
        SCOPED_TRACE(what);
        ++tally.requests;
        pc.interrupt(machine::kDriverVector, r);
        if (ah >= 0x14 && ah <= 0x1D && r.bx != 0) handles.push_back(r.bx);
        for (auto& b : buffers) {
            ASSERT_TRUE(b.guardIntact()) << "edit buffer written beyond its end; it was made by " << b.what
                                         << "; last request " << what;
        }
    }
}

TEST(HostileDriverRequests, EveryRequestIsAnsweredWithinItsBounds) {
    const auto dir = testing_support::scratchDirectory("hostile");
    // KVIS_HOSTILE_SEED and KVIS_HOSTILE_ROUNDS let a longer search run by hand.
    const char* seedSetting = std::getenv("KVIS_HOSTILE_SEED");
    const char* roundsSetting = std::getenv("KVIS_HOSTILE_ROUNDS");
    const auto seed =
        static_cast<std::uint32_t>(seedSetting ? std::strtoul(seedSetting, nullptr, 10) : 20261221);
    const int kRounds = roundsSetting ? std::atoi(roundsSetting) : 20;
    HostileRequests rnd(seed);
    RunTally tally;
    constexpr int kRequestsPerRound = 500;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        machine::Settings s = testing_support::headlessSettings();
        s.scriptFile = writeWaitScript(dir, rnd, round).string();
        s.drives = {{'C', std::string(KVIS_SOURCE_DIR) + "/data"}};
        // Some rounds on a card too small for the large modes (their switches
        // fail and keep the screen), and some without a mouse, where the driver
        // never switches on and every request must still be harmless.
        s.videoMemoryKiB = round % 4 == 3 ? 256 : 4096;
        const bool withMouse = round % 5 != 4;
        s.mousePresent = withMouse;
        // One round with a trace, so that the trace's view of long and odd texts is tried too.
        if (round == 1) s.traceFile = (dir / "trace.txt").string();
        std::deque<EditBuffer> buffers;  // they stay in place while their boxes live
        try {
            testing_support::bootHeadless(s);
            kvis::kvSetMode(0, 0);
            ASSERT_EQ(kvis::kvStatus, withMouse ? 0 : 2);
            sendRequests(rnd, kRequestsPerRound, tally, buffers);
            if (HasFatalFailure()) return;
            kvis::kvSetMode(-1, 0);
        } catch (const ProgramExit& exit) {
            ASSERT_EQ(exit.code, 2) << "the run ended other than by its script running out";
            ++tally.scriptEnds;
        }
        for (const auto& b : buffers) {
            ASSERT_TRUE(b.guardIntact()) << "edit buffer written beyond its end; it was made by " << b.what;
            ++tally.buffersChecked;
        }
    }
    // The random stream must have reached real work, or the test proves nothing.
    EXPECT_GT(tally.requests, kRounds * 50);
    EXPECT_GT(tally.buffersChecked, 10);
    std::printf(
        "hostile requests (seed %u): %d sent, %d runs ended by their script, %d edit buffers checked\n", seed,
        tally.requests, tally.scriptEnds, tally.buffersChecked);
}

}  // namespace
