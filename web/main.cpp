// The browser build's one module holds all five programs; the page names the
// one to run as the first argument, and every run is a fresh instance of the
// module, so each run is one virtual PC from its boot, as natively.
//
// The end of a run switches the PC off: the page learns the exit code, and
// the program's stack, suspended, never resumes; the page drops the instance.
// (Leaving through exit() from a stack that Asyncify resumed would end in an
// uncaught exception on the page.)
#include <emscripten.h>

#include <cstdio>
#include <string_view>

#include "boot/boot.h"
#include "demos/bmpshow/bmpshow.h"
#include "demos/drawdemo/drawdemo.h"
#include "demos/filepick/filepick.h"
#include "demos/iconshow/iconshow.h"
#include "demos/textdemo/textdemo.h"
#include "machine/machine.h"

// clang-format off
EM_ASYNC_JS(void, kvis_page_halt, (int exitCode), {
    Module.kvisPage.halted(exitCode);
    await new Promise(() => {});
});
// clang-format on

namespace {

struct Program {
    std::string_view name;
    void (*main)();
};

constexpr Program kPrograms[] = {
    {"filepick", &filepick::run}, {"iconshow", &iconshow::run}, {"bmpshow", &bmpshow::run},
    {"textdemo", &textdemo::run}, {"drawdemo", &drawdemo::run},
};

}  // namespace

int main(int argc, char** argv) {
    machine::setTerminateHandler([](int exitCode) { kvis_page_halt(exitCode); });
    const std::string_view wanted = argc > 1 ? argv[1] : "";
    for (const Program& program : kPrograms)
        if (program.name == wanted) return boot::runProgram(program.main);
    std::fprintf(stderr,
                 "kvis: no program named \"%.*s\"; the programs are filepick, iconshow, bmpshow, "
                 "textdemo and drawdemo\n",
                 static_cast<int>(wanted.size()), wanted.data());
    return 2;
}
