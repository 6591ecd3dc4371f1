// The resident code's entry points as the processor's host sees them: where
// each is in memory, how its requests are shaped, and a call into it. The
// machine keeps the table (it registers the entry points and dispatches the
// interrupts through them); the processor's host places a trap at each entry
// point and calls it when real-mode code reaches the trap.
#pragma once

#include <cstddef>
#include <cstdint>

#include "machine/base/registers.h"
#include "machine/pc/request_shape.h"

namespace machine {

class EntryPoints {
public:
    // The entry points, numbered from 0 in the order they were registered.
    struct Address {
        std::uint16_t segment;
        std::uint16_t offset;
        bool servesDriverRequests;  // registered with a description of its requests
    };
    virtual std::size_t entryPointCount() const = 0;
    virtual Address entryPointAddress(std::size_t number) const = 0;
    // The shape of a request to entry point `number` with function `function`.
    virtual RequestShape requestShape(std::size_t number, std::uint8_t function) const = 0;
    // Runs entry point `number` on `regs` as an interrupt through it would:
    // a driver request is counted and traced.
    virtual void callEntryPoint(std::size_t number, Registers& regs) = 0;

protected:
    ~EntryPoints() = default;
};

}  // namespace machine
