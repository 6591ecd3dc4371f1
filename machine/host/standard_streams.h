// The process's standard descriptors 0 to 2, made sure of before the machine
// opens any file: one that was closed when the process started is opened
// onto /dev/null, so that no file opened later (the trace, a screenshot)
// takes its number and receives what was meant for the terminal.
#pragma once

namespace machine {

struct ClosedStandardStreams {
    bool input = false;
    bool output = false;
    bool error = false;
};

// Opens /dev/null onto each of descriptors 0 to 2 that is closed, and says
// which were.
ClosedStandardStreams reopenClosedStandardStreams();

}  // namespace machine
