// The kinds of the machine's clock: the host's real time, or a steady clock
// that advances by fixed steps per read, so that a headless run with a script
// gives the same screens every time (see machine/pc/clock.h).
#pragma once

namespace machine {

enum class ClockKind { Real, Steady };

}  // namespace machine
