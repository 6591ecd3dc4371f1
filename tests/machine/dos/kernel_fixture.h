// A DOS kernel over a headless machine whose drive C is a temporary
// directory, with a small .COM program loaded, so that a test calls INT 21h
// on the program's registers and looks at its memory and the host's files.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "machine/dos/dos_error.h"
#include "machine/dos/dos_guest_memory.h"
#include "machine/dos/dos_kernel.h"
#include "support/in_process.h"
#include "support/temp_tree.h"

namespace kernel_test {

using namespace machine;

// A host file's bytes; "<missing>" when it cannot be read.
inline std::string readHostFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return "<missing>";
    std::string bytes;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, n);
    std::fclose(file);
    return bytes;
}

class Kernel : public ::testing::Test {
protected:
    // Where the tests put their texts and buffers in the program's segment.
    static constexpr std::uint16_t kText = 0x0200;
    static constexpr std::uint16_t kSecondText = 0x0300;
    static constexpr std::uint16_t kBuffer = 0x0400;

    void SetUp() override {
        Settings settings = testing_support::headlessSettings();
        settings.drives = {{'C', tree.path()}};
        machine_ = &testing_support::bootHeadless(std::move(settings), false);
        kernel =
            std::make_unique<dos::DosKernel>(machine_->runParts().dosParts(), machine_->settings().clock);
        dos::LoadRequest request;
        request.dosPath = "C:\\TEST.COM";
        request.image = {0xC3};
        auto loaded = kernel->load(request, state);
        ASSERT_TRUE(loaded) << loaded.error();
        psp = state.sreg[kDS];
    }
    Memory& memory() { return machine_->memory(); }

    // INT 21h with AX and the other registers as given; DS and ES are the
    // program's segment unless a test set them.
    CpuState& call(std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0, std::uint16_t dx = 0) {
        state.setReg16(kEAX, ax);
        state.setReg16(kEBX, bx);
        state.setReg16(kECX, cx);
        state.setReg16(kEDX, dx);
        state.setFlag(kFlagCF, false);
        kernel->int21(state);
        return state;
    }
    // A call whose DS:DX is `text`, at kText.
    CpuState& callWithText(std::uint16_t ax, const std::string& text, std::uint16_t cx = 0,
                           std::uint16_t bx = 0) {
        put(kText, text);
        return call(ax, bx, cx, kText);
    }
    void put(std::uint16_t offset, const std::string& text) { dos::writeAsciiz(memory(), psp, offset, text); }
    std::string textAt(std::uint16_t offset) {
        return dos::readAsciiz(memory(), psp, offset, 200).value_or("");
    }
    bool carry() const { return state.flag(kFlagCF); }
    std::uint16_t ax() const { return state.reg16(kEAX); }

    // Opens (or creates) a file and gives its handle; fails the test otherwise.
    std::uint16_t handleOf(std::uint16_t function, const std::string& path) {
        callWithText(function, path);
        EXPECT_FALSE(carry()) << path << ": error " << ax();
        return ax();
    }
    std::string hostFile(const std::string& relative) { return readHostFile(tree.path(relative)); }

    kvis_test::TempTree tree;
    Machine* machine_ = nullptr;
    std::unique_ptr<dos::DosKernel> kernel;
    CpuState state;
    std::uint16_t psp = 0;
};

}  // namespace kernel_test
