// DOS's memory arena: a chain of memory control blocks in the machine's
// memory, as DOS keeps it and as programs of the era walk it.
//
// Each block is preceded by its 16-byte control block one paragraph below
// it: 'M' (another block follows) or 'Z' (the last), the owner's PSP segment
// (0 for a free block) and the block's size in paragraphs, then eight bytes
// of the owner's name. Blocks follow each other without gaps up to the top
// of conventional memory. Allocation is first fit; free neighbours are joined
// as the chain is walked. A control block that is neither 'M' nor 'Z', or a
// chain that runs past the top, is a destroyed arena (error 7): it is
// reported, never followed.
#pragma once

#include <cstdint>
#include <string>

#include "machine/pc/memory.h"

namespace machine::dos {

class MemoryBlocks {
public:
    static constexpr std::uint16_t kFreeOwner = 0;

    explicit MemoryBlocks(Memory& memory) : memory_(memory) {}

    // One free block from `firstControl` + 1 up to `topOfMemory`.
    void reset(std::uint16_t firstControl, std::uint16_t topOfMemory);
    std::uint16_t firstControl() const { return first_; }
    std::uint16_t topOfMemory() const { return top_; }

    // Each returns 0 or the DOS error code.
    // 48h: the block's segment in `segment`; on error 8, the largest free
    // block in `largest`.
    std::uint16_t allocate(std::uint16_t paragraphs, std::uint16_t owner, std::uint16_t& segment,
                           std::uint16_t& largest);
    // 49h
    std::uint16_t release(std::uint16_t segment);
    // 4Ah: on error 8, the most the block can hold in `largest`.
    std::uint16_t resize(std::uint16_t segment, std::uint16_t paragraphs, std::uint16_t& largest);
    // Frees every block `owner` holds (a program's end).
    void releaseOwnedBy(std::uint16_t owner);
    void setOwner(std::uint16_t segment, std::uint16_t owner);
    void setName(std::uint16_t segment, const std::string& name);

    // The largest free block, after joining free neighbours.
    std::uint16_t largestFree();
    // The size of the block at `segment`; 0 when no block starts there.
    std::uint16_t sizeOf(std::uint16_t segment) const;
    std::uint16_t ownerOf(std::uint16_t segment) const;
    bool intact() const;

private:
    struct Control {
        std::uint16_t at;  // the control block's segment
        std::uint8_t type;
        std::uint16_t owner;
        std::uint16_t size;
        std::uint16_t block() const { return static_cast<std::uint16_t>(at + 1); }
        std::uint32_t end() const { return static_cast<std::uint32_t>(at) + 1 + size; }
    };
    Control read(std::uint16_t at) const;
    void write(const Control& control);
    // Joins the free blocks that follow a free `control`.
    void joinFree(Control& control);
    // Finds the block that starts at `segment`; false when the chain holds
    // none there (or is destroyed, then `destroyed` is set).
    bool find(std::uint16_t segment, Control& control, bool& destroyed) const;
    // Makes `control` `paragraphs` long, the rest a free block after it.
    void split(Control& control, std::uint16_t paragraphs);

    Memory& memory_;
    std::uint16_t first_ = 0;
    std::uint16_t top_ = 0;
};

}  // namespace machine::dos
