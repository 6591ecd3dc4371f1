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

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/input.h"
#include "machine/registers.h"
#include "machine/settings.h"
#include "machine/video.h"

namespace machine {

// ---------------------------------------------------------------- interrupts
// Code made resident answers a software interrupt through a host function
// registered at the real-mode address that the vector points to.
using InterruptHandler = void (*)(void* context, Registers& regs);

// ------------------------------------------------------------ scripted input
// A scripted action that names a control: the driver, which knows its
// controls, turns it into ordinary mouse and keyboard input.
struct ControlAction {
    enum class Kind { Pick, Press, SlideBack, SlideForward, Close };
    Kind kind = Kind::Press;
    int x = 0;    // the position the program created the control at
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

class Memory;
class Clock;
class Trace;
class Script;
class Terminal;
class DosFiles;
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

    // Raises software interrupt `vector`. A vector of 0000:0000, or one that
    // points at no resident code, returns at once with the registers as they
    // were, as an IRET stub would. Requests on the driver's vector are traced.
    void interrupt(std::uint8_t vector, Registers& regs);
    void registerEntryPoint(std::uint16_t segment, std::uint16_t offset, InterruptHandler handler,
                            void* context);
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
    // Cheap, called on every driver request and poll: presents the screen at a
    // bounded rate and keeps the window responsive during long drawing.
    void tick();

    // Ends the run: flushes the trace and the terminal, closes the display.
    [[noreturn]] void terminate(int exitCode);
    // Ends the run because of the machine's own input (bad script, bad
    // settings): one line on standard error, exit code 2.
    [[noreturn]] void fail(const std::string& message);

    // The BIOS tick count (int 1Ah); see Clock.
    std::uint32_t readTicks();
    // Milliseconds since the machine started, from the host's monotonic
    // clock: for the driver's timing finer than a tick (auto-repeat).
    std::int64_t uptimeMs() const;

private:
    friend Machine& boot(Settings settings);
    void playAction(const ScriptAction& action);
    Settings settings_;
    std::unique_ptr<Memory> memory_;
    std::unique_ptr<Video> video_;
    std::unique_ptr<Input> input_;
    std::unique_ptr<Clock> clock_;
    std::unique_ptr<Trace> trace_;
    std::unique_ptr<Script> script_;
    std::unique_ptr<Terminal> terminal_;
    std::unique_ptr<DosFiles> files_;
    struct EntryPoint {
        std::uint32_t linear;
        InterruptHandler handler;
        void* context;
    };
    std::vector<EntryPoint> entryPoints_;
    std::uint64_t driverRequests_ = 0;
    std::uint32_t ticksSincePresentCheck_ = 0;
    ControlActionTarget* actionTarget_ = nullptr;
    std::function<void()> idleHook_;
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
// error and exits with code 2.
Settings settingsFromEnvironmentOrExit();

// How the run ends. The default flushes and calls std::exit; tests install a
// handler that throws, to observe a program's exit in-process.
using TerminateHandler = std::function<void(int exitCode)>;
void setTerminateHandler(TerminateHandler handler);

// The driver's software interrupt.
inline constexpr std::uint8_t kDriverVector = 0x64;

// ----------------------------------------------------------- DOS (int 21h)
namespace dos {
struct FarPointer {
    std::uint16_t segment = 0;
    std::uint16_t offset = 0;
};
FarPointer getInterruptVector(std::uint8_t vector);                  // 35h
void setInterruptVector(std::uint8_t vector, FarPointer address);    // 25h
// 4Ah: resize the block that starts at `segment` + 1 paragraph (its PSP
// segment is `segment`). False when the block cannot grow that far.
bool resizeMemoryBlock(std::uint16_t pspSegment, std::uint16_t paragraphs);
// The running program's layout in memory, in paragraphs.
struct ProgramImage {
    std::uint16_t pspSegment;   // start of the program's block
    std::uint16_t codeSegment;  // pspSegment + 16
    std::uint16_t stackEnd;     // first paragraph above the top of the stack
    std::uint16_t dataSegment;  // the program's data segment
    std::uint16_t blockParagraphs;  // current size of the block
};
ProgramImage programImage();
void displayString(const char* dollarEnded);  // 09h: text up to '$'
bool inputStatus();                           // 0Bh: true when a character waits
[[noreturn]] void terminate(std::uint8_t exitCode);  // 4Ch

// Drives and files, over host directories (see DosFiles).
void selectDisk(std::uint8_t drive);       // 0Eh, 0 = A
std::uint8_t currentDisk();                // 19h
void setDiskTransferArea(std::uint8_t* area);  // 1Ah, 43 bytes
// 4Eh / 4Fh: fill the transfer area; 0 on success, else the DOS error code.
std::uint16_t findFirst(const char* pattern, std::uint16_t attributes);
std::uint16_t findNext();
// 4300h: the attribute word, or the DOS error code when `error` is set.
std::uint16_t getFileAttributes(const char* name, bool& error);
// 47h: `buffer` gets 64 bytes at most; 0 = current drive, 1 = A. 0 on success.
std::uint16_t getCurrentDirectory(std::uint8_t drive, char* buffer);
std::uint16_t changeDirectory(const char* path);  // 3Bh, 0 on success

// For the driver: read a whole file named by a DOS path, at most `maxBytes`.
struct FileRead {
    bool ok = false;
    std::vector<std::uint8_t> bytes;
    std::string error;  // why it failed, for the one diagnostic line
};
FileRead readFile(const char* dosPath, std::size_t maxBytes);
}  // namespace dos

// For the driver: read one of its own files (Cursor.f16) from its home
// directory (the KVIS_HOME setting), at most `maxBytes`.
dos::FileRead readDriverFile(const std::string& name, std::size_t maxBytes);

// ----------------------------------------------------------- BIOS
namespace bios {
struct CursorPosition {
    std::uint8_t row = 0;
    std::uint8_t column = 0;
};
void setCursor(std::uint8_t page, std::uint8_t row, std::uint8_t column);  // int 10h, 02h
CursorPosition readCursor(std::uint8_t page);                            // int 10h, 03h
std::uint8_t videoMode();                                                // int 10h, 0Fh
// int 10h, 00h with mode 3: the 80 x 25 colour text screen, blanked, with
// the cursor at the top left. Closes the window.
void setTextMode();
// int 10h, 06h with lines = 0: blank the window with `attribute` (text
// modes) or the colour `attribute` (graphics modes).
void scrollUp(std::uint8_t lines, std::uint8_t attribute, std::uint8_t top, std::uint8_t left,
              std::uint8_t bottom, std::uint8_t right);
// int 10h, 09h: write `count` copies of `character` at the cursor of `page`;
// in graphics modes bit 7 of `attribute` XORs the glyph into the cell.
void writeCharacter(std::uint8_t character, std::uint8_t page, std::uint8_t attribute,
                    std::uint16_t count);
std::uint32_t ticks();  // int 1Ah, 00h: ticks since midnight
// int 13h, 02h. Returns the status (0 = success) and the sectors read.
struct DiskResult {
    std::uint8_t status = 0;
    std::uint8_t sectorsRead = 0;
};
DiskResult readSectors(std::uint8_t drive, std::uint8_t head, std::uint8_t cylinder,
                       std::uint8_t sector, std::uint8_t count, std::uint8_t* buffer);
}  // namespace bios

// ----------------------------------------------------------- memory
// Real-mode memory: 1 MiB, addressed by segment and offset (the address wraps
// at 1 MiB as with the A20 line off, so no address leaves it).
class Memory {
public:
    static constexpr std::uint32_t kSize = 1u << 20;
    std::uint8_t read8(std::uint16_t segment, std::uint16_t offset) const {
        return bytes_[linear(segment, offset)];
    }
    void write8(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
        bytes_[linear(segment, offset)] = value;
    }
    std::uint16_t read16(std::uint16_t segment, std::uint16_t offset) const;
    void write16(std::uint16_t segment, std::uint16_t offset, std::uint16_t value);
    static std::uint32_t linear(std::uint16_t segment, std::uint16_t offset) {
        return ((static_cast<std::uint32_t>(segment) << 4) + offset) & (kSize - 1);
    }
    std::uint8_t* data() { return bytes_.data(); }

private:
    std::vector<std::uint8_t> bytes_ = std::vector<std::uint8_t>(kSize, 0);
};

inline constexpr std::uint16_t kColourTextSegment = 0xB800;
inline constexpr std::uint16_t kMonoTextSegment = 0xB000;

// ----------------------------------------------------------- fonts
// 8-pixel-wide bitmap fonts of DOS code page 850, heights 8, 14 and 16, read
// from the console-data package. A glyph is `height` bytes, bit 7 leftmost.
struct Font {
    int height = 0;
    std::vector<std::uint8_t> glyphs;  // 256 * height bytes
    const std::uint8_t* glyph(std::uint8_t character) const {
        return glyphs.data() + static_cast<std::size_t>(character) * static_cast<std::size_t>(height);
    }
};
// The font nearest in height to `height` (8, 14 or 16); never null: when the
// font files are missing, blank glyphs stand in and one line says so.
const Font& font(int height);

// ----------------------------------------------------------- code page
// DOS code page 850 to and from UTF-8, for the terminal and for scripts.
std::string cp850ToUtf8(std::string_view text);
// Characters the code page lacks become '?'.
std::string utf8ToCp850(std::string_view text);

}  // namespace machine
