/*
 * Takes a program from a host path to execution on the emulated processor. The drive settings have
 * to be settled first, because the DOS name of the program is searched for on the mapped drives
 * alone. The run then reads the image, builds the command tail, finds that name and has a DOS
 * kernel load the result into the processor state of a real-mode run. A failure on the way ends
 * the run with a message that starts with the program's path.
 */
#include "machine/run/dos_program.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "machine/dos/dos_files.h"
#include "machine/dos/dos_kernel.h"
#include "machine/host/host_file.h"
#include "machine/run/real_mode.h"

namespace machine {

namespace {

// The PSP keeps 128 bytes for the tail: a length byte, the text and a closing carriage return,
// which leaves 126.
constexpr std::size_t kLongestTail = 126;
// The largest program DOS could hold: all of conventional memory.
constexpr std::size_t kLargestProgram = 640 * 1024;

// Resolves symbolic links and dots, so two spellings of one file compare equal as strings. An
// empty result means failure, with errno still telling why.
std::string absolutePath(const std::string& path) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) return {};
    return resolved;
}

// Expects an absolute path. The root is a special case, since cutting "/PLAY.EXE" at its slash
// would leave nothing; "/games/PLAY.EXE" gives "/games".
std::string folderOf(const std::string& absolute) {
    const auto slash = absolute.rfind('/');
    return slash == 0 ? "/" : absolute.substr(0, slash);
}

// The entry of DOS directory `dosDirectory` ("C:" for a root) that is the
// host file or folder `host`, by its DOS name.
std::optional<std::string> entryFor(DosFiles& files, const std::string& dosDirectory,
                                    const std::string& host) {
    std::uint8_t dta[kDtaSize] = {};
    // The search writes its results into this local buffer, so the address must be withdrawn
    // before the function returns; a match leaves the loop by break to reach that line.
    files.setDiskTransferArea(dta);
    std::optional<std::string> found;
    const std::string pattern = dosDirectory + "\\*.*";
    // Attribute mask 0x17 lets read-only, hidden, system and directory entries match as well as
    // plain files; directories are needed for the steps above the program.
    for (std::uint16_t error = files.findFirst(pattern.c_str(), 0x17); error == kDosOk;
         error = files.findNext()) {
        const std::string name(reinterpret_cast<const char*>(dta + kDtaName));
        const auto hostOfName = files.hostPath(dosDirectory + "\\" + name);
        // Names are compared on the host side after resolving both, so DOS and host spellings need
        // not agree.
        if (hostOfName && absolutePath(*hostOfName) == host) {
            found = name;
            break;
        }
    }
    files.setDiskTransferArea(nullptr);
    return found;
}

// The name DOS knows the host file by: on the mapped drive whose folder
// holds it, at any depth, each step the entry of its directory that is the
// same host file or folder.
std::string dosPathOf(const RunParts& parts, const std::string& absolute) {
    for (const auto& drive : parts.settings.drives) {
        const std::string root = absolutePath(drive.hostDirectory);
        if (root.empty()) continue;
        // The closing slash keeps a drive at /games from claiming a file in /games2.
        const std::string prefix = root == "/" ? "/" : root + "/";
        if (absolute.size() <= prefix.size() || absolute.compare(0, prefix.size(), prefix) != 0) continue;
        std::string dos =
            std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(drive.letter)))) + ":";
        // Empty for the root, because each step below adds its own slash.
        std::string host = root == "/" ? "" : root;
        std::size_t from = prefix.size();
        bool found = true;
        // Walks down one path component at a time, growing both names together. For a drive C at
        // /g and the file /g/sub/play.exe, host becomes /g/sub and then the whole path, while dos
        // gains the matching entry's name at each step. A step without an entry gives up on this
        // drive and the next one is tried.
        while (found && from < absolute.size()) {
            const std::size_t slash = absolute.find('/', from);
            const std::size_t end = slash == std::string::npos ? absolute.size() : slash;
            host += "/" + absolute.substr(from, end - from);
            const auto name = entryFor(parts.files, dos, host);
            if (name)
                dos += "\\" + *name;
            else
                found = false;
            from = end + 1;
        }
        if (found) return dos;
    }
    return {};
}

// The DOS kernel as the run reaches it.
class KernelInterrupts final : public DosInterrupts {
public:
    explicit KernelInterrupts(dos::DosKernel& kernel) : kernel_(kernel) {}
    void int21(Cpu& cpu) override { kernel_.int21(cpu); }
    void int20(Cpu& cpu) override { kernel_.int20(cpu); }
    std::optional<int> exitCode() const override { return kernel_.exitCode(); }

private:
    // Not owned: the kernel has to outlive this adapter.
    dos::DosKernel& kernel_;
};

}  // namespace

Result<Settings> programSettings(Settings settings, const std::string& programPath) {
    // Drives already mapped are kept without checking that one of them holds the program;
    // runDosProgram finds that out.
    if (!settings.drives.empty()) return settings;
    const std::string absolute = absolutePath(programPath);
    if (absolute.empty()) return Failure{programPath + ": " + std::strerror(errno)};
    settings.drives.push_back({'C', folderOf(absolute)});
    return settings;
}

std::optional<std::string> commandTail(const std::vector<std::string>& arguments) {
    std::string tail;
    // The arguments "a" and "bc" give " a bc", 5 characters; the spaces count towards the limit.
    // No arguments give an empty tail, which is valid.
    for (const std::string& argument : arguments) tail += " " + argument;
    if (tail.size() > kLongestTail) return std::nullopt;
    return tail;
}

void runDosProgram(const RunParts& parts, const std::string& programPath,
                   const std::vector<std::string>& arguments) {
    // The checks here count on fail() not returning: the image and the tail are used further down
    // without another test.
    auto image = readRegularFile(programPath, kLargestProgram);
    if (!image) parts.run.fail(programPath + ": " + image.error());
    const auto tail = commandTail(arguments);
    if (!tail) parts.run.fail(programPath + ": the arguments are longer than DOS's 126 characters");
    dos::LoadRequest request;
    request.dosPath = dosPathOf(parts, absolutePath(programPath));
    if (request.dosPath.empty())
        parts.run.fail(programPath + ": not on a DOS drive (KVIS_DRIVES must map a drive that holds it)");
    request.image = std::move(image).value();
    request.commandTail = *tail;
    // Declaration order matters: the adapter refers to the kernel and the run to the adapter, so
    // they must be destroyed in the reverse order.
    dos::DosKernel kernel(parts.dosParts(), parts.settings.clock);
    KernelInterrupts interrupts(kernel);
    RealModeRun run(parts, interrupts);
    // Has to come before the load, because refuse() puts this name in front of its message.
    run.setProgramName(programPath);
    if (auto loaded = kernel.load(request, run.cpu().state()); !loaded) run.refuse(loaded.error());
    run.cpu().state().setFlag(kFlagIF, true);  // DOS starts a program with interrupts on
    run.run();
}

}  // namespace machine
