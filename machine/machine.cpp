// The machine itself: its parts, the interrupt dispatcher, waits for the
// user, and the end of a run.
#include "machine/machine.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "machine/dos/dos_files.h"
#include "machine/dos/dos_process.h"
#include "machine/host/diagnostic_text.h"
#include "machine/host/display/display_memory.h"
#include "machine/host/driver_files.h"
#include "machine/host/output_file.h"
#include "machine/host/pause.h"
#include "machine/host/recorder.h"
#include "machine/host/script.h"
#include "machine/host/shared_outputs.h"
#include "machine/host/standard_streams.h"
#include "machine/host/stop_signals.h"
#include "machine/host/terminal.h"
#include "machine/host/trace.h"
#include "machine/pc/clock.h"

namespace machine {

namespace {

TerminateHandler terminateHandler;

// The machine booted last, whose window an output held up by its reader
// asks whether the run is ending; null once it is gone.
Machine* outputsWaitFor = nullptr;

// The BIOS data area fields this machine keeps in memory.
constexpr std::uint16_t kBiosDataSegment = 0x0040;
constexpr std::uint16_t kCursorOffset = 0x50;  // 8 pages x (column, row)

}  // namespace

namespace {

// A headless run's display keeps its frames in memory and takes none while
// the program draws (nobody watches them); under the real clock its pumps
// wait out their time, as a window with no input does. A window asked of the
// host's window system is noted in `windowAsked`, even one that failed to
// open: its libraries then hold exit handlers of their own.
DisplayOpener settingsDisplay(const Settings& settings, bool& windowAsked) {
    if (settings.display == DisplayKind::Window)
        return [&windowAsked](int width, int height, int scale) {
            windowAsked = true;
            return openWindow(width, height, scale);
        };
    auto screen = std::make_shared<MemoryScreen>();
    screen->waitsOutPumps = settings.clock == ClockKind::Real;
    return memoryDisplayOpener(std::move(screen));
}

}  // namespace

Machine::Machine(Settings settings, DisplayOpener openDisplay)
    : settings_(std::move(settings)), paceStart_(std::chrono::steady_clock::now()) {
    memory_ = std::make_unique<Memory>();
    video_ = std::make_unique<Video>(
        settings_.videoMemoryKiB,
        openDisplay ? std::move(openDisplay) : settingsDisplay(settings_, windowSystemUsed_),
        settings_.scale);
    video_->setSettingRefusedHandler([this](const std::string& reason) { fail(reason); });
    video_->setRunEndsHandler([this](int exitCode) { terminate(exitCode); });
    input_ = std::make_unique<Input>();
    clock_ = std::make_unique<Clock>(settings_.clock);
    trace_ = std::move(Trace::open("")).value();  // none until boot opens the settings' own
    terminal_ = std::make_unique<Terminal>(memory_->data() + Memory::linear(kColourTextSegment, 0));
    files_ = std::make_unique<DosFiles>(settings_);
    process_ = std::make_unique<DosProcess>();
    floppy_ = std::make_unique<Floppy>(files_->hostRoot(0));
    bios_ = std::make_unique<Bios>(*memory_, *video_, *terminal_, *floppy_, *this);
    dos_ = std::make_unique<Dos>(
        DosParts{*memory_, *video_, *input_, *terminal_, *bios_, *files_, *process_, *this});
    // A blank 80 x 25 text screen in light grey on black, both text memories.
    for (std::uint16_t cell = 0; cell < 0x4000; ++cell) {
        memory_->write16(kColourTextSegment, static_cast<std::uint16_t>(cell * 2), 0x0720);
        memory_->write16(kMonoTextSegment, static_cast<std::uint16_t>(cell * 2), 0x0720);
    }
    memory_->write8(kBiosDataSegment, 0x49, 3);
    memory_->write8(kBiosDataSegment, kCursorOffset, static_cast<std::uint8_t>(settings_.startColumn - 1));
    memory_->write8(kBiosDataSegment, kCursorOffset + 1, static_cast<std::uint8_t>(settings_.startRow - 1));
}

Machine::~Machine() {
    if (outputsWaitFor == this) outputsWaitFor = nullptr;
}

void Machine::registerEntryPoint(std::uint16_t segment, std::uint16_t offset, InterruptHandler handler,
                                 void* context, RequestShapeLookup shapes) {
    const std::uint32_t linear = Memory::linear(segment, offset);
    for (auto& known : resolved_) known.known = false;
    EntryPoint made{segment, offset, handler, context, {}};
    if (shapes)
        for (int function = 0; function < 256; ++function)
            made.shapes.push_back(shapes(static_cast<std::uint8_t>(function)));
    for (auto& entry : entryPoints_)
        if (Memory::linear(entry.segment, entry.offset) == linear) {
            entry = std::move(made);  // new code loaded over the old
            return;
        }
    entryPoints_.push_back(std::move(made));
}

EntryPoints::Address Machine::entryPointAddress(std::size_t number) const {
    const EntryPoint& entry = entryPoints_.at(number);
    return {entry.segment, entry.offset, !entry.shapes.empty()};
}

RequestShape Machine::requestShape(std::size_t number, std::uint8_t function) const {
    const EntryPoint& entry = entryPoints_.at(number);
    return entry.shapes.empty() ? RequestShape{} : entry.shapes[function];
}

int Machine::resolve(std::uint8_t vector) {
    const std::uint32_t farPointer = memory_->read32Linear(static_cast<std::uint32_t>(vector) * 4);
    const ResolvedVector& kept = resolved_[vector];
    if (kept.known && kept.farPointer == farPointer) return kept.entry;
    return resolveAgain(vector, farPointer);
}

int Machine::resolveAgain(std::uint8_t vector, std::uint32_t farPointer) {
    ResolvedVector& kept = resolved_[vector];
    kept = {farPointer, -1, true};
    if (farPointer == 0) return kept.entry = kNullVector;
    const std::uint32_t target =
        Memory::linear(static_cast<std::uint16_t>(farPointer >> 16), static_cast<std::uint16_t>(farPointer));
    for (std::size_t i = 0; i < entryPoints_.size(); ++i)
        if (Memory::linear(entryPoints_[i].segment, entryPoints_[i].offset) == target) {
            kept.entry = static_cast<int>(i);
            break;
        }
    return kept.entry;
}

void Machine::interrupt(std::uint8_t vector, Registers& regs) {
    if (vector == kDriverVector) countDriverRequest();
    const int found = resolve(vector);
    if (found == kNullVector) return;
    if (found >= 0) {
        const EntryPoint& entry = entryPoints_[static_cast<std::size_t>(found)];
        if (vector == kDriverVector && trace_->enabled())
            interruptTraced(entry, vector, regs);
        else
            entry.handler(entry.context, regs);
    }
    tick();
}

void Machine::callEntryPoint(std::size_t number, Registers& regs) {
    const EntryPoint& entry = entryPoints_.at(number);
    if (!entry.shapes.empty()) {
        countDriverRequest();
        if (trace_->enabled()) {
            interruptTraced(entry, kDriverVector, regs);
            tick();
            return;
        }
    }
    entry.handler(entry.context, regs);
    tick();
}

void Machine::interruptTraced(const EntryPoint& entry, std::uint8_t vector, Registers& regs) {
    const Registers sent = regs;
    entry.handler(entry.context, regs);
    trace_->write(formatTraceLine(vector, sent, regs));
}

// While a program draws without waiting, the window shows its progress: a
// frame after at least 4 ms of the program's own time, and after at least one
// and a half times what the last frame cost, so showing frames takes at most
// two fifths of the time however slow the host's presents are. A frame the
// window would not show (it takes frames only at moments of its own) is not
// composed at all; the window is pumped all the same.
//
// With a window the clock is looked at about once a millisecond, whatever a
// tick costs: the number of ticks between two looks doubles while they come
// less than half a millisecond apart and halves while they come more than two
// apart. (Where reading the clock is a call out of the program, the browser's,
// a look per 256 ticks was a noticeable part of a drawing loop's time.)
void Machine::checkTime() {
    ticksSinceCheck_ = 0;
    if (stopSignal() != 0) terminate(0);
    if (anyOutputFailed()) terminate(1);
    pace();
    const auto now = std::chrono::steady_clock::now();
    const auto sinceLastCheck = now - lastCheck_;
    lastCheck_ = now;
    if (sinceLastCheck < std::chrono::microseconds(500)) {
        ticksPerCheck_ = std::min(ticksPerCheck_ * 2, kTicksPerCheckMost);
    } else if (sinceLastCheck > std::chrono::milliseconds(2)) {
        ticksPerCheck_ = std::max<std::uint32_t>(ticksPerCheck_ / 2, 1);
    }
    if (now < nextFrame_) return;
    if (video_->windowWantsFrame()) video_->present();
    pumpWindow(0);
    const auto done = std::chrono::steady_clock::now();
    lastCheck_ = done;  // the time the frame and the pump took is not the program's
    nextFrame_ = done + std::max<std::chrono::steady_clock::duration>(std::chrono::milliseconds(4),
                                                                      (done - now) * 3 / 2);
}

void Machine::pace() {
    const int speed = settings_.instructionsPerMs;
    if (speed == 0 || clock_->kind() != ClockKind::Real) return;
    constexpr auto kSlack = std::chrono::milliseconds(2);
    constexpr auto kLongestBehind = std::chrono::milliseconds(50);
    const auto now = std::chrono::steady_clock::now();
    const auto machineTime =
        std::chrono::microseconds((work() - paceWork_) * 1000 / static_cast<std::uint64_t>(speed));
    const auto hostTime = now - paceStart_;
    if (machineTime > hostTime + kSlack) {
        pauseProgram(static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(machineTime - hostTime).count()));
    } else if (hostTime > machineTime + kLongestBehind) {
        paceWork_ = work();
        paceStart_ = now;
    }
}

void Machine::pumpWindow(int timeoutMs) {
    Result<bool> open = video_->pumpEvents(*input_, timeoutMs);
    if (!open) {
        terminal_->flush();
        diagnostic(open.error());
        terminate(1);
    }
    if (!open.value() || stopSignal() != 0) terminate(0);
}

bool Machine::windowEnded() {
    if (!video_->hasWindow()) return false;
    const Result<bool> open = video_->pumpEvents(*input_, 0);
    return !open || !open.value();
}

void Machine::movePointer(int x, int y) {
    input_->warpMouse(x, y);
    // A script's pointer is its own; the host pointer is the user's.
    if (!script_) video_->moveHostPointer(x, y);
}

void Machine::waitForUser(WaitKind) {
    if (stopSignal() != 0) terminate(0);
    if (anyOutputFailed()) terminate(1);
    video_->present();
    if (script_) {
        // A `wait` holds back every later action, keys too, until the up-time
        // has passed its end: steady, each wait for the user is one read.
        const bool waiting = waitEndMs_ && clock_->uptimeMs() < *waitEndMs_;
        pumpWindow(waiting ? 10 : 0);
        if (waiting) return;
        waitEndMs_.reset();
        script_->typeAhead(*input_);
        if (!input_->empty()) return;
        if (const ScriptAction* action = script_->nextAtWait()) {
            const ScriptAction a = *action;
            script_->advance();
            playAction(a);
            if (!waitEndMs_) script_->typeAhead(*input_);
            return;
        }
        if (!input_->hasKey()) fail("script ended: " + script_->name());
        return;
    }
    if (!video_->hasWindow()) {
        if (!input_->empty()) return;
        // A window run on the text screen has no window to take keys from:
        // say so, rather than that the run has no window at all.
        if (settings_.display == DisplayKind::Window)
            fail(
                "no user input: the program waits for a key on the text screen, where the window is closed "
                "and no key can reach it (a script can type one: KVIS_SCRIPT)");
        fail("no user input: a run without a window needs a script (KVIS_SCRIPT)");
    }
    followHold();
    if (userHoldsButton()) {
        waitWhileHeld();
        return;
    }
    // Input wakes the wait at once; the timeout only paces what happens with
    // no input, which is nothing.
    pumpWindow(50);
}

bool Machine::userHoldsButton() const {
    return video_->hasWindow() && !script_ && (input_->buttons() & kButtonLeft) != 0;
}

void Machine::followHold() {
    clock_->stepUptime(userHoldsButton());
}

void Machine::waitWhileHeld() {
    const std::int64_t at = clock_->uptimeMs();
    if (recorder_) recorder_->programWaits(at);
    // The wait lasts until the host's time has caught up, whatever moves
    // come (a stream of moves would otherwise speed the stepped up-time on),
    // and ends at once for the release or anything else the user does, so
    // that a click is answered without delay.
    constexpr std::int64_t kLongestMs = 50;
    std::int64_t lead = clock_->uptimeLeadMs();
    do {
        if (input_->holdsMoreThanMoves()) return;
        pumpWindow(static_cast<int>(std::clamp<std::int64_t>(lead, 0, kLongestMs)));
    } while ((lead = clock_->uptimeLeadMs()) > 0);
}

void Machine::playAction(const ScriptAction& a) {
    auto where = [&] { return "script " + script_->name() + " line " + std::to_string(a.line) + ": "; };
    switch (a.kind) {
        case ScriptAction::Kind::Click:
            input_->pushClick(a.x, a.y, a.modifiers);
            return;
        case ScriptAction::Kind::Down:
        case ScriptAction::Kind::Up:
        case ScriptAction::Kind::Move:
        case ScriptAction::Kind::Wheel: {
            InputEvent e;
            e.x = a.x;
            e.y = a.y;
            e.key.modifiers = a.modifiers;
            e.kind = InputEvent::Kind::MouseMove;
            input_->push(e);
            if (a.kind == ScriptAction::Kind::Move) return;
            e.kind = a.kind == ScriptAction::Kind::Down ? InputEvent::Kind::MouseDown
                     : a.kind == ScriptAction::Kind::Up ? InputEvent::Kind::MouseUp
                                                        : InputEvent::Kind::Wheel;
            e.button = a.kind == ScriptAction::Kind::Wheel ? 0 : kButtonLeft;
            e.wheel = a.steps;
            input_->push(e);
            return;
        }
        case ScriptAction::Kind::Wait:
            waitEndMs_ = clock_->uptimeMs() + a.ms;
            return;
        case ScriptAction::Kind::Shot: {
            video_->present();
            const std::uint8_t* text = memory_->data() + Memory::linear(kColourTextSegment, 0);
            if (auto saved = video_->saveScreenshot(a.file, text); !saved)
                fail(where() + "cannot save " + a.file + ": " + saved.error());
            return;
        }
        case ScriptAction::Kind::Keys:
            return;
        case ScriptAction::Kind::Pick:
        case ScriptAction::Kind::Press:
        case ScriptAction::Kind::SlideBack:
        case ScriptAction::Kind::SlideForward:
        case ScriptAction::Kind::Close: {
            ControlAction c;
            c.x = a.x;
            c.y = a.y;
            c.row = a.row;
            const char* what = "control";
            switch (a.kind) {
                case ScriptAction::Kind::Pick:
                    c.kind = ControlAction::Kind::Pick;
                    what = "list box";
                    break;
                case ScriptAction::Kind::Press:
                    c.kind = ControlAction::Kind::Press;
                    what = "button";
                    break;
                case ScriptAction::Kind::SlideBack:
                    c.kind = ControlAction::Kind::SlideBack;
                    what = "slider";
                    break;
                case ScriptAction::Kind::SlideForward:
                    c.kind = ControlAction::Kind::SlideForward;
                    what = "slider";
                    break;
                default:
                    c.kind = ControlAction::Kind::Close;
                    what = "window";
                    break;
            }
            if (!actionTarget_ || !actionTarget_->perform(c))
                fail(where() + "no " + what + " created at (" + std::to_string(a.x) + ", " +
                     std::to_string(a.y) + ")" +
                     (a.kind == ScriptAction::Kind::Pick ? " with a row " + std::to_string(a.row) : ""));
            return;
        }
    }
}

void Machine::terminate(int exitCode) {
    trace_->flush();
    terminal_->sendUnsent(memory_->read8(kBiosDataSegment, kCursorOffset + 1));
    terminal_->flush();
    // The window's thread ends before the process does: exit handlers must
    // never tear down the renderer under it.
    const bool hostGone = video_->displayLost();
    video_->closeDisplay();
    if (recorder_) recorder_->finish(input_->mouseX(), input_->mouseY());
    // Output that did not arrive fails the run, whatever the program said,
    // in one line: outputs into one reader that went fail alike.
    for (const Result<void>& written :
         {terminal_->status(), trace_->status(), recorder_ ? recorder_->status() : Result<void>{}}) {
        if (written) continue;
        std::fprintf(stderr, "kvis: %s\n", written.error().c_str());
        if (exitCode == 0) exitCode = 1;
        break;
    }
    std::fflush(stderr);
    if (terminateHandler) terminateHandler(exitCode);
    // Once a window was asked for, the window system's libraries hold exit
    // handlers of their own, which wait on the desktop (for ever, where it
    // froze or went) and may run beside a display thread that never came
    // back: everything of ours is written, so end without them.
    if (hostGone || windowSystemUsed_) {
        std::fflush(nullptr);
        std::_Exit(exitCode);
    }
    std::exit(exitCode);
}

void Machine::fail(const std::string& message) {
    terminal_->flush();
    diagnostic(message);
    terminate(2);
}

std::unique_ptr<Machine> boot(Settings settings, DisplayOpener openDisplay) {
    const ClosedStandardStreams closed = reopenClosedStandardStreams();
    std::string scriptError;
    std::unique_ptr<Script> script;
    if (!settings.scriptFile.empty()) {
        auto loaded = Script::load(settings.scriptFile);
        if (loaded)
            script = std::make_unique<Script>(std::move(loaded).value());
        else
            scriptError = loaded.error();
    }
    // Outputs that are one file are refused before either is opened (and
    // so emptied).
    const Result<void> distinct =
        refuseSharedOutputs(settings.traceFile, settings.recordFile, settings.scriptFile);
    if (!distinct) {
        settings.traceFile.clear();
        settings.recordFile.clear();
    }
    auto machine = std::make_unique<Machine>(std::move(settings), std::move(openDisplay));
    Machine& m = *machine;
    // An output whose reader holds it up is given up once the run is being
    // ended: a stop signal, or the window closed or gone.
    outputsWaitFor = &m;
    setOutputWaitLimit([] { return stopSignal() != 0 || (outputsWaitFor && outputsWaitFor->windowEnded()); });
    m.script_ = std::move(script);
    if (closed.output) m.terminal_->standardOutputWasClosed();
    if (!distinct) m.fail(distinct.error());
    if (!scriptError.empty()) m.fail(scriptError);
    if (const Result<void> drives = checkDriveMappings(m.settings()); !drives) m.fail(drives.error());
    Result<std::unique_ptr<Trace>> trace = Trace::open(m.settings().traceFile);
    if (!trace) m.fail(trace.error());
    m.trace_ = std::move(trace).value();
    if (!m.settings().recordFile.empty()) {
        Result<std::unique_ptr<Recorder>> recorder = Recorder::open(m.settings().recordFile, [&m] {
            m.followHold();
            return m.clock_->peekUptimeMs();
        });
        if (!recorder) m.fail(recorder.error());
        m.recorder_ = std::move(recorder).value();
        m.input_->setObserver(m.recorder_.get());
    }
    if (m.script_) m.script_->typeAhead(*m.input_);
    return machine;
}

void setTerminateHandler(TerminateHandler handler) {
    terminateHandler = std::move(handler);
}

void endOnStopSignals() {
    watchStopSignals();
    // A reader that went away fails the write (EPIPE), which ends the run
    // with one line, instead of killing the process without a word.
    std::signal(SIGPIPE, SIG_IGN);
}

Settings settingsFromEnvironmentOrExit(const std::string& programHome) {
    auto parsed = parseSettings([](const char* name) { return std::getenv(name); }, programHome);
    if (!parsed) {
        diagnostic(parsed.error());
        std::exit(2);
    }
    return std::move(parsed).value();
}

std::uint32_t Machine::readTicks() {
    return clock_->read(driverRequests());
}

std::int64_t Machine::uptimeMs() {
    followHold();
    return clock_->uptimeMs();
}

Result<std::vector<std::uint8_t>> Machine::readDriverFile(const std::string& name,
                                                          std::size_t maxBytes) const {
    return machine::readDriverFile(settings_.home, settings_.homeSearched, name, maxBytes);
}

}  // namespace machine
