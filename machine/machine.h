// The virtual PC: the one machine that a program run is.
//
// A program, its shell and its client library live on top of this machine and
// reach the host only through it: memory (the interrupt vector table and the
// text video memory), the DOS and BIOS services as typed calls, the video card
// and its display (an SDL2 window, or frames in memory when headless), the keyboard and mouse (from
// the window or from a script of user actions), the BIOS clock, and a trace of
// every driver request. The machine reads its settings from the environment,
// as an emulator reads its own configuration; the programs read none.
//
// Lifecycle: `boot` builds a machine from its settings and hands it to its
// owner; there is no machine of the process to look up: every service acts
// on the machine it is called on, and a program's start hands the machine to
// the client library once. Machines share no state: several may live in one
// process (tests). Every way out of a program goes through `Dos::terminate`,
// which ends the process (tests may catch it, see `setTerminateHandler`).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/base/codepage.h"
#include "machine/base/registers.h"
#include "machine/base/result.h"
#include "machine/dos/dos.h"
#include "machine/host/diagnostic_text.h"
#include "machine/host/settings.h"
#include "machine/pc/bios.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/floppy.h"
#include "machine/pc/input.h"
#include "machine/pc/memory.h"
#include "machine/pc/request_shape.h"
#include "machine/pc/run_control.h"
#include "machine/pc/video.h"
#include "machine/run/run_parts.h"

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

class Clock;
class Trace;
class Recorder;
class Script;
class Terminal;
class DosFiles;
struct DosProcess;
struct ScriptAction;

class Machine final : public RunControl, public EntryPoints {
public:
    // `openDisplay`: how the video card opens its display; by default the
    // settings' (a window, or frames kept in memory when headless).
    explicit Machine(Settings settings, DisplayOpener openDisplay = {});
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
    Floppy& floppy() { return *floppy_; }
    // The typed DOS and BIOS services, acting on this machine.
    Dos& dos() { return *dos_; }
    Bios& bios() { return *bios_; }
    // The parts a real-mode program's run acts on (machine/run).
    RunParts runParts() {
        return {settings_, *memory_, *video_,   *input_, *terminal_, *clock_,
                *bios_,    *files_,  *process_, *this,   *this};
    }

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

    // The entry points for the processor's host (see EntryPoints).
    std::size_t entryPointCount() const override { return entryPoints_.size(); }
    Address entryPointAddress(std::size_t number) const override;
    RequestShape requestShape(std::size_t number, std::uint8_t function) const override;
    void callEntryPoint(std::size_t number, Registers& regs) override;
    // Keeps `code` until the machine ends; returns it for the caller's use.
    template <typename Code>
    Code& keepResident(std::unique_ptr<Code> code) {
        Code& kept = *code;
        residents_.push_back(std::move(code));
        return kept;
    }
    // The program waits for the user: play the next scripted action, or
    // pump the window until input arrives (briefly, so callers re-check).
    // Ends the run ("script ended") when a script is used up and no key waits.
    void waitForUser(WaitKind kind) override;
    void setControlActionTarget(ControlActionTarget* target) { actionTarget_ = target; }
    // The program moves the pointer (the driver's pointer-move service): the
    // mouse is there, and so is the host pointer when it is over the window.
    void movePointer(int x, int y) override;

    // Ends the run: flushes the trace and the terminal, closes the display.
    [[noreturn]] void terminate(int exitCode) override;
    // Ends the run because of the machine's own input (bad script, bad
    // settings): one line on standard error, exit code 2.
    [[noreturn]] void fail(const std::string& message);

    // The BIOS tick count (int 1Ah); see Clock.
    std::uint32_t readTicks() override;
    // Milliseconds since the machine started, for the driver's timing finer
    // than a tick (auto-repeat); follows the steady clock (see Clock). While
    // the user holds the button in the window it steps as the steady clock
    // does, so that a recording of the hold replays at the same reads.
    std::int64_t uptimeMs();

    // For the driver: read one of its own files (Cursor.f16) from its home
    // directory (the KVIS_HOME setting), at most `maxBytes`.
    Result<std::vector<std::uint8_t>> readDriverFile(const std::string& name, std::size_t maxBytes) const;

private:
    friend std::unique_ptr<Machine> boot(Settings settings, DisplayOpener openDisplay);
    void playAction(const ScriptAction& action);
    // Takes the window's input; ends the run when the user closed the window,
    // the host took it away (exit code 1) or a stop signal came.
    void pumpWindow(int timeoutMs);
    // Whether the user closed the window or the host took it away (looked
    // at without waiting); false without a window.
    bool windowEnded();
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
    void checkTime() override;
    void endWithFailure(const std::string& message) override { fail(message); }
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
    std::unique_ptr<Floppy> floppy_;
    std::unique_ptr<Bios> bios_;
    std::unique_ptr<Dos> dos_;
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
    std::uint64_t paceWork_ = 0;                       // the work at the pace's origin
    std::chrono::steady_clock::time_point paceStart_;  // the host's time there
    std::chrono::steady_clock::time_point lastCheck_;
    std::chrono::steady_clock::time_point nextFrame_;  // the window's next progress frame
    ControlActionTarget* actionTarget_ = nullptr;
    // Whether a window was ever asked of the host's window system, whose
    // libraries then hold exit handlers of their own.
    bool windowSystemUsed_ = false;
    // Last, so that resident code goes before the parts it uses.
    std::vector<std::unique_ptr<ResidentCode>> residents_;
};

// Builds a machine from its settings; on a setting it cannot use (a bad
// script, a drive that does not exist, a trace it cannot write) the run
// ends as Machine::fail does.
std::unique_ptr<Machine> boot(Settings settings, DisplayOpener openDisplay = {});

// Reads the settings from the environment; on a value the machine does not
// understand, prints one line naming the setting and its values on standard
// error and exits with code 2. `programHome`: see parseSettings.
Settings settingsFromEnvironmentOrExit(const std::string& programHome = {});

// A program's run (not a test's): SIGINT, SIGTERM and SIGHUP end the run as
// closing the window does, at the machine's next wait or tick; a reader of an
// output that went away fails its write (SIGPIPE is ignored).
void endOnStopSignals();

// How the run ends. The default flushes and calls std::exit; tests install a
// handler that throws, to observe a program's exit in-process.
using TerminateHandler = std::function<void(int exitCode)>;
void setTerminateHandler(TerminateHandler handler);

// The driver's software interrupt.
inline constexpr std::uint8_t kDriverVector = 0x64;

}  // namespace machine
