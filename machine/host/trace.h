// The trace: one line per driver request, written when the driver has
// answered, naming exactly the fields the call set and those it read back:
//
//   0x64 AX=1B10 BX=00DC CX=00A0 DX=0A0A DI=0017 BP=0000 ES:SI="..." -> BX=0003 CX=0001 DX=0000
#pragma once

#include <cstdio>
#include <string>

#include "machine/pc/registers.h"

namespace machine {

// The line for a request (`sent`, as the caller filled it) and its answer.
std::string formatTraceLine(std::uint8_t vector, const Registers& sent, const Registers& answer);

class Trace {
public:
    // Opens `path` for writing; an empty path traces nothing.
    explicit Trace(const std::string& path);
    ~Trace();
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;
    bool enabled() const { return file_ != nullptr; }
    bool failed() const { return failed_; }
    void write(const std::string& line);
    void flush();

private:
    std::FILE* file_ = nullptr;
    bool failed_ = false;
};

}  // namespace machine
