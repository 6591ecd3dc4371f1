// The parts of one machine that a real-mode program's run acts on: its
// settings, memory, video card, input, terminal, clock, BIOS, DOS's files and
// process, the run's control and the resident code's entry points. The
// machine hands them over (Machine::runParts); the run never looks for a
// machine of its own.
#pragma once

#include "machine/dos/dos.h"
#include "machine/dos/dos_files.h"
#include "machine/dos/dos_process.h"
#include "machine/host/settings.h"
#include "machine/host/terminal.h"
#include "machine/pc/bios.h"
#include "machine/pc/clock.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/input.h"
#include "machine/pc/memory.h"
#include "machine/pc/run_control.h"
#include "machine/pc/video.h"

namespace machine {

struct RunParts {
    const Settings& settings;
    Memory& memory;
    Video& video;
    Input& input;
    Terminal& terminal;
    Clock& clock;
    Bios& bios;
    DosFiles& files;
    DosProcess& process;
    RunControl& run;
    EntryPoints& entryPoints;

    // The same parts as DOS at the register level acts on them.
    DosParts dosParts() const { return {memory, video, input, terminal, bios, files, process, run}; }
};

}  // namespace machine
