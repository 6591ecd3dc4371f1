// The machine's outputs that a reader may hold up or a disk may refuse:
// standard output (the text screen's mirror), the trace and the recording.
//
// Writes are buffered and go out in whole lines. Into a pipe, a FIFO or a
// terminal, each write waits until the reader has room for it, in slices,
// and asks between them whether the run is being ended (a stop signal, the
// window closed or gone): then the output is given up, so that a reader that
// stopped reading never keeps a run from ending. Into a regular file, a
// write the disk refuses part of is cut back to the last whole line. The
// first failure is kept with its reason (`status()`), nothing more is
// written, and `anyOutputFailed()` tells the machine to end the run.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "machine/base/result.h"

namespace machine {

class OutputFile {
public:
    // Not open: writes nothing, never fails.
    OutputFile() = default;
    // Opens `path` for writing from its start without waiting (see
    // openOutputFile in host_file.h); a failure says why without the path.
    static Result<OutputFile> create(const std::string& path);
    // Standard output, borrowed: never closed here.
    static OutputFile standardOutput();
    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&& other) noexcept;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    bool isOpen() const { return fd_ >= 0; }
    void write(std::string_view text);
    // Sends what is buffered (whole lines and all).
    void flush();
    // Flushes and closes (a borrowed descriptor stays open).
    void close();
    // errno of the first failure, 0 while every write arrived; a reader
    // given up on is kGivenUp.
    int error() const { return error_; }
    static constexpr int kGivenUp = -1;
    // The reason of the first failure in a few words.
    std::string reason() const;

private:
    OutputFile(int fd, bool owned);
    void send(std::string_view bytes);
    void sendToFile(std::string_view bytes);
    void sendToReader(std::string_view bytes);
    void note(int error);
    int fd_ = -1;
    bool owned_ = false;
    bool regular_ = false;
    bool lineBuffered_ = false;  // a terminal: each line as it is written
    long long sent_ = 0;         // bytes that reached a regular file from `start_`
    long long start_ = -1;       // its offset when the first byte went out; -1 unknown
    long long wholeLinesEnd_ = 0;
    std::string buffer_;
    int error_ = 0;
};

// While a write waits for a reader, `stopWaiting` is asked a few times a
// second; true gives the output up. (The machine booted last sets this as it
// starts, which also forgets the failures of the runs before it.)
void setOutputWaitLimit(std::function<bool()> stopWaiting);
// Whether any output failed or was given up on since the limit was last set.
bool anyOutputFailed();

}  // namespace machine
