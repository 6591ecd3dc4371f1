// The virtual PC: the one machine that a program run is.
//
// A program, its shell and its client library live on top of this machine and
// reach the host only through it: memory (the interrupt vector table and the
// text video memory), the DOS and BIOS services as typed calls, the video card
// and its display (an SDL2 window or headless), the keyboard and mouse (from
// the window or from a script of user actions), the BIOS clock, and a trace of
// every driver request. The machine reads its settings from the environment,
// as an emulator reads its own configuration; the programs read none.
//
// Lifecycle: `boot` builds the process's machine from its settings; `pc()`
// is that machine for the rest of the run. Every way out of a program goes
// through `dos::terminate`, which ends the process (tests may catch it, see
// `setTerminateHandler`). Calling `pc()` before `boot` is a programming error
// and aborts.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/dos/dos.h"
#include "machine/host/settings.h"
#include "machine/pc/bios.h"
#include "machine/pc/codepage.h"
#include "machine/pc/font.h"
#include "machine/pc/input.h"
#include "machine/pc/memory.h"
#include "machine/pc/registers.h"
#include "machine/pc/request_shape.h"
#include "machine/pc/video.h"
#include "machine/result.h"

namespace machine {

// ---------------------------------------------------------------- interrupts
// Code made resident answers a software interrupt through a host function
// registered at the real-mode address that the vector points to.
using InterruptHandler = void (*)(void* context, Registers& regs);

// Code made resident (the driver) with the state it keeps: owned by the
// machine, so it lives exactly as long as the machine it serves.
class ResidentCode {
public:
    virtual ~ResidentCode() = default;
};

// ------------------------------------------------------------ scripted input
// A scripted action that names a control: the driver, which knows its
// controls, turns it into ordinary mouse and keyboard input.
struct ControlAction {
    enum class Kind { Pick, Press, SlideBack, SlideForward, Close };
    Kind kind = Kind::Press;
    int x = 0;  // the position the program created the control at
    int y = 0;
    int row = 0;  // Pick: row of the list text, counted from 1
};

class ControlActionTarget {
public:
    virtual ~ControlActionTarget() = default;
    // Queues the input that performs `action`; false when no control matches.
    virtual bool perform(const ControlAction& action) = 0;
};

// What a wait for the user is waiting in; only for diagnostics and pacing.
enum class WaitKind { Event, ListBox, KeyboardPoll };

class Clock;
class Trace;
class Recorder;
class Script;
class Terminal;
class DosFiles;
struct DosProcess;
struct ScriptAction;

class Machine {
public:
    explicit Machine(Settings settings);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    const Settings& settings() const { return settings_; }
    Memory& memory() { return *memory_; }
    Video& video() { return *video_; }
    Input& input() { return *input_; }
    Clock& clock() { return *clock_; }
    Terminal& terminal() { return *terminal_; }
    DosFiles& files() { return *files_; }
    DosProcess& process() { return *process_; }

    // Raises software interrupt `vector`. A vector of 0000:0000, or one that
    // points at no resident code, returns at once with the registers as they
    // were, as an IRET stub would. Requests on the driver's vector are traced.
    // The entry point a vector leads to is looked up once and kept with the
    // vector's address; a vector written since is looked up again.
    void interrupt(std::uint8_t vector, Registers& regs);
    // Resident code's entry point at `segment`:`offset`. `shapes` describes
    // its requests for callers that only load registers (real-mode code);
    // resident code that has it is the driver: its requests are counted and
    // traced as driver requests whichever way they come.
    void registerEntryPoint(std::uint16_t segment, std::uint16_t offset, InterruptHandler handler,
                            void* context, RequestShapeLookup shapes = nullptr);

    // The entry points, numbered from 0 in the order they were registered,
    // for the processor's host, which places a trap at each.
    struct EntryPointAddress {
        std::uint16_t segment;
        std::uint16_t offset;
        bool servesDriverRequests;  // registered with a description of its requests
    };
    std::size_t entryPointCount() const { return entryPoints_.size(); }
    EntryPointAddress entryPointAddress(std::size_t number) const;
    // The shape of a request to entry point `number` with function `function`.
    RequestShape requestShape(std::size_t number, std::uint8_t function) const;
    // Runs entry point `number` on `regs` as an interrupt through it would:
    // a driver request is counted and traced.
    void callEntryPoint(std::size_t number, Registers& regs);
    // Keeps `code` until the machine ends; returns it for the caller's use.
    template <typename Code>
    Code& keepResident(std::unique_ptr<Code> code) {
        Code& kept = *code;
        residents_.push_back(std::move(code));
        return kept;
    }
    // Number of driver requests so far: lets the keyboard poll tell a polling
    // loop from the single poll after each drawing request.
    std::uint64_t driverRequests() const { return driverRequests_; }

    // The program waits for the user: play the next scripted action, or
    // pump the window until input arrives (briefly, so callers re-check).
    // Ends the run ("script ended") when a script is used up and no key waits.
    void waitForUser(WaitKind kind);
    void setControlActionTarget(ControlActionTarget* target) { actionTarget_ = target; }
    // Called while a program polls the keyboard or clock, so that the driver
    // can let the pointer follow the mouse.
    void setIdleHook(std::function<void()> hook) { idleHook_ = std::move(hook); }
    void runIdleHook() {
        if (idleHook_) idleHook_();
    }
    // The program moves the pointer (the driver's pointer-move service): the
    // mouse is there, and so is the host pointer when it is over the window.
    void movePointer(int x, int y);
    // Cheap, called on every driver request and poll: presents the screen at a
    // bounded rate and keeps the window responsive during long drawing. Most
    // calls only count; the clock is looked at every so many (see checkTime).
    // Each call is also work of the machine's: kInstructionsPerCall.
    void tick() {
        work_ += kInstructionsPerCall;
        if (++ticksSinceCheck_ >= ticksPerCheck_) checkTime();
    }
    // The machine's work, in instructions: a DOS program's instructions as
    // its processor executes them, and for a compiled program's driver
    // request, DOS or BIOS call a fixed number each. With the real clock the
    // machine is paced so that its work follows the host's time at the
    // machine's speed (KVIS_SPEED); the steady clock and `max` do not wait.
    static constexpr std::uint64_t kInstructionsPerCall = 100;
    void addWork(std::uint64_t instructions) { work_ += instructions; }
    std::uint64_t work() const { return work_; }

    // Ends the run: flushes the trace and the terminal, closes the display.
    [[noreturn]] void terminate(int exitCode);
    // Ends the run because of the machine's own input (bad script, bad
    // settings): one line on standard error, exit code 2.
    [[noreturn]] void fail(const std::string& message);

    // The BIOS tick count (int 1Ah); see Clock.
    std::uint32_t readTicks();
    // Milliseconds since the machine started, for the driver's timing finer
    // than a tick (auto-repeat); follows the steady clock (see Clock). While
    // the user holds the button in the window it steps as the steady clock
    // does, so that a recording of the hold replays at the same reads.
    std::int64_t uptimeMs();

private:
    friend Machine& boot(Settings settings);
    static constexpr std::uint32_t kTicksPerCheckAtStart = 256;
    static constexpr std::uint32_t kTicksPerCheckMost = 4096;
    void playAction(const ScriptAction& action);
    // Takes the window's input; ends the run when the user closed the window,
    // the host took it away (exit code 1) or a stop signal came.
    void pumpWindow(int timeoutMs);
    // Whether the user holds the left button in the window (as far as the
    // program has taken the events): the up-time then steps per read.
    bool userHoldsButton() const;
    // Makes the up-time step exactly while the user holds the button.
    void followHold();
    // One wait for the user while the button is held: counts as one read of
    // the up-time, as a steady replay's wait does, and lasts until the
    // host's time has caught up with the stepped up-time.
    void waitWhileHeld();
    // tick's rare part: a stop signal, the pace, and with a window the
    // progress frame and the window's pump when they are due.
    void checkTime();
    // Waits while the machine's work is ahead of the host's time at the
    // machine's speed; after a wait for the user (the machine behind) it
    // starts to count afresh rather than race to catch up.
    void pace();
    struct EntryPoint;
    // A driver request while tracing: the trace line needs the registers as
    // sent and a string. (Out of line, so an untraced request needs no stack
    // frame for them.)
    [[gnu::noinline]] void interruptTraced(const EntryPoint& entry, std::uint8_t vector, Registers& regs);
    Settings settings_;
    std::unique_ptr<Memory> memory_;
    std::unique_ptr<Video> video_;
    std::unique_ptr<Input> input_;
    std::unique_ptr<Clock> clock_;
    std::unique_ptr<Trace> trace_;
    std::unique_ptr<Recorder> recorder_;     // KVIS_RECORD
    std::optional<std::int64_t> waitEndMs_;  // a script's `wait` holds actions back until then
    std::unique_ptr<Script> script_;
    std::unique_ptr<Terminal> terminal_;
    std::unique_ptr<DosFiles> files_;
    std::unique_ptr<DosProcess> process_;
    struct EntryPoint {
        std::uint16_t segment;
        std::uint16_t offset;
        InterruptHandler handler;
        void* context;
        // The shape of each function, asked of the resident code once;
        // empty for resident code that describes none.
        std::vector<RequestShape> shapes;
    };
    std::vector<EntryPoint> entryPoints_;
    // Per vector: the far pointer it held when it was last looked up, and
    // the entry point found there (-1: none). A vector whose far pointer
    // differs from the kept one has been written since.
    struct ResolvedVector {
        std::uint32_t farPointer = 0;
        int entry = -1;  // or kNullVector
        bool known = false;
    };
    ResolvedVector resolved_[256];
    static constexpr int kNullVector = -2;  // 0000:0000, which no code is at
    int resolve(std::uint8_t vector);
    [[gnu::noinline]] int resolveAgain(std::uint8_t vector, std::uint32_t farPointer);
    std::uint64_t driverRequests_ = 0;
    std::uint64_t work_ = 0;
    std::uint64_t paceWork_ = 0;                       // the work at the pace's origin
    std::chrono::steady_clock::time_point paceStart_;  // the host's time there
    std::uint32_t ticksSinceCheck_ = 0;
    std::uint32_t ticksPerCheck_ = kTicksPerCheckAtStart;
    std::chrono::steady_clock::time_point lastCheck_;
    std::chrono::steady_clock::time_point nextFrame_;  // the window's next progress frame
    ControlActionTarget* actionTarget_ = nullptr;
    std::function<void()> idleHook_;
    // Last, so that resident code goes before the parts it uses.
    std::vector<std::unique_ptr<ResidentCode>> residents_;
};

// Builds the process's machine. Replaces an earlier one (tests boot many).
Machine& boot(Settings settings);
// The process's machine. Aborts when `boot` has not run.
Machine& pc();
bool booted();

// One line on standard error, "kvis: " and the message: the machine's and
// the driver's diagnostics (never standard output, which is the text screen).
void diagnostic(const std::string& message);

// Reads the settings from the environment; on a value the machine does not
// understand, prints one line naming the setting and its values on standard
// error and exits with code 2. `programHome`: see parseSettings.
Settings settingsFromEnvironmentOrExit(const std::string& programHome = {});

// A program's run (not a test's): SIGINT and SIGTERM end the run as closing
// the window does, at the machine's next wait or tick.
void endOnStopSignals();

// How the run ends. The default flushes and calls std::exit; tests install a
// handler that throws, to observe a program's exit in-process.
using TerminateHandler = std::function<void(int exitCode)>;
void setTerminateHandler(TerminateHandler handler);

// For the driver: read one of its own files (Cursor.f16) from its home
// directory (the KVIS_HOME setting), at most `maxBytes`.
Result<std::vector<std::uint8_t>> readDriverFile(const std::string& name, std::size_t maxBytes);

// The driver's software interrupt.
inline constexpr std::uint8_t kDriverVector = 0x64;

}  // namespace machine
