// One libFuzzer harness: KVIS_FUZZ_CHECK names the check of fuzz_checks.h
// that every input goes through; a broken property stops the run as a
// finding.
#include <cstdio>

#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string broken = fuzz_checks::KVIS_FUZZ_CHECK(fuzz_checks::Bytes(data, size));
    if (!broken.empty()) {
        std::fprintf(stderr, "broken: %s\n", broken.c_str());
        __builtin_trap();
    }
    return 0;
}
