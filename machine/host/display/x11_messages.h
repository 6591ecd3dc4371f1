// What the window system's libraries print on standard error while the
// display opens (Xlib's "Authorization required, ..." or "extension RANDR
// missing"), kept off it: the run's standard error holds the machine's own
// lines only. What was said is kept to give the reason when the opening
// fails. The descriptor is put back by whichever thread comes first: the
// display thread once its opening step is done, or the program's thread when
// it stops waiting for a display thread that never came back.
#pragma once

#include <atomic>
#include <string>

namespace machine::x11 {

class QuietStandardError {
public:
    // Sends standard error into a buffer of its own until `restore`.
    QuietStandardError();
    ~QuietStandardError();
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;
    // Puts standard error back; safe from any thread, any number of times.
    void restore();
    // What was written meanwhile, once restored (empty before).
    std::string said() const;

private:
    std::atomic<int> saved_{-1};
    int buffer_ = -1;
};

}  // namespace machine::x11
