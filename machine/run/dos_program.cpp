#include "machine/run/dos_program.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "machine/dos/dos_files.h"
#include "machine/dos/dos_kernel.h"
#include "machine/host/host_file.h"
#include "machine/run/real_mode.h"

namespace machine {

namespace {

constexpr std::size_t kLongestTail = 126;
// The largest program DOS could hold: all of conventional memory.
constexpr std::size_t kLargestProgram = 640 * 1024;

std::string absolutePath(const std::string& path) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) return {};
    return resolved;
}

std::string folderOf(const std::string& absolute) {
    const auto slash = absolute.rfind('/');
    return slash == 0 ? "/" : absolute.substr(0, slash);
}

// The name DOS knows the host file by on drive C: the entry of C's root
// directory that is the same host file.
std::string dosPathOf(Machine& machine, const std::string& absolute) {
    std::uint8_t dta[kDtaSize] = {};
    DosFiles& files = machine.files();
    files.setDiskTransferArea(dta);
    for (std::uint16_t error = files.findFirst("C:\\*.*", 0x07); error == kDosOk; error = files.findNext()) {
        const std::string name(reinterpret_cast<const char*>(dta + kDtaName));
        const auto host = files.hostPath("C:\\" + name);
        if (host && absolutePath(*host) == absolute) {
            files.setDiskTransferArea(nullptr);
            return "C:\\" + name;
        }
    }
    files.setDiskTransferArea(nullptr);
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
    dos::DosKernel& kernel_;
};

}  // namespace

Result<Settings> programSettings(Settings settings, const std::string& programPath) {
    if (!settings.drives.empty()) return settings;
    const std::string absolute = absolutePath(programPath);
    if (absolute.empty()) return Failure{programPath + ": " + std::strerror(errno)};
    settings.drives.push_back({'C', folderOf(absolute)});
    return settings;
}

std::optional<std::string> commandTail(const std::vector<std::string>& arguments) {
    std::string tail;
    for (const std::string& argument : arguments) tail += " " + argument;
    if (tail.size() > kLongestTail) return std::nullopt;
    return tail;
}

void runDosProgram(Machine& machine, const std::string& programPath,
                   const std::vector<std::string>& arguments) {
    auto image = readRegularFile(programPath, kLargestProgram);
    if (!image) machine.fail(programPath + ": " + image.error());
    const auto tail = commandTail(arguments);
    if (!tail) machine.fail(programPath + ": the arguments are longer than DOS's 126 characters");
    dos::LoadRequest request;
    request.dosPath = dosPathOf(machine, absolutePath(programPath));
    if (request.dosPath.empty())
        machine.fail(programPath + ": not on a DOS drive (KVIS_DRIVES must map a drive that holds it)");
    request.image = std::move(image).value();
    request.commandTail = *tail;
    dos::DosKernel kernel(machine);
    KernelInterrupts interrupts(kernel);
    RealModeRun run(machine, interrupts);
    run.setProgramName(programPath);
    if (auto loaded = kernel.load(request, run.cpu().state()); !loaded) run.refuse(loaded.error());
    run.cpu().state().setFlag(kFlagIF, true);  // DOS starts a program with interrupts on
    run.run();
}

}  // namespace machine
