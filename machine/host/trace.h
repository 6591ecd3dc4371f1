// The trace: one line per driver request, written when the driver has
// answered, naming exactly the fields the call set and those it read back:
//
//   0x64 AX=1B10 BX=00DC CX=00A0 DX=0A0A DI=0017 BP=0000 ES:SI="..." -> BX=0003 CX=0001 DX=0000
#pragma once

#include <memory>
#include <string>

#include "machine/base/registers.h"
#include "machine/base/result.h"
#include "machine/host/output_file.h"

namespace machine {

// The line for a request (`sent`, as the caller filled it) and its answer.
std::string formatTraceLine(std::uint8_t vector, const Registers& sent, const Registers& answer);

// A write that fails (a full disk, say), or a reader given up on, is
// remembered with its reason, and nothing more is written; `status()`
// reports it. The file ends on a whole line (output_file.h).
class Trace {
public:
    // Opens `path` for writing; an empty path traces nothing. Fails, naming
    // the setting and the file, when the file cannot be written.
    static Result<std::unique_ptr<Trace>> open(const std::string& path);
    ~Trace();
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;
    bool enabled() const { return file_.isOpen(); }
    void write(const std::string& line);
    void flush();
    // Whether every write arrived.
    Result<void> status() const;

private:
    Trace(std::string path, OutputFile file) : path_(std::move(path)), file_(std::move(file)) {}
    std::string path_;
    OutputFile file_;
};

}  // namespace machine
