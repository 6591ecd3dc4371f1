/*
 * Keeps DOS's chain of memory blocks in the machine's own memory, where a running program can
 * overwrite it. One control paragraph stands before each block and leads to the next by its size,
 * so the walks start at the first control and test type and end before they follow it. Releasing a
 * block only marks it free; free neighbours are joined later, when an allocation, a search for the
 * largest block or a resize comes across them. reset must build the chain before the other calls
 * can use it.
 */
#include "machine/dos/dos_memory_blocks.h"

#include <algorithm>

#include "machine/dos/dos_error.h"

namespace machine::dos {

namespace {
constexpr std::uint8_t kMiddle = 'M';
constexpr std::uint8_t kLast = 'Z';
// With the type at 0 and the name in bytes 8 to 15, a control block fills exactly one paragraph.
constexpr std::uint16_t kOwnerOffset = 1;
constexpr std::uint16_t kSizeOffset = 3;
constexpr std::uint16_t kNameOffset = 8;
constexpr std::size_t kNameLength = 8;
}  // namespace

// Takes the bytes as they are; whether the type and size make sense is for the caller to test.
MemoryBlocks::Control MemoryBlocks::read(std::uint16_t at) const {
    return {at, memory_.read8(at, 0), memory_.read16(at, kOwnerOffset), memory_.read16(at, kSizeOffset)};
}

// Leaves the bytes from 5 on alone, so a block keeps its name when its owner or size changes.
void MemoryBlocks::write(const Control& control) {
    memory_.write8(control.at, 0, control.type);
    memory_.write16(control.at, kOwnerOffset, control.owner);
    memory_.write16(control.at, kSizeOffset, control.size);
}

void MemoryBlocks::reset(std::uint16_t firstControl, std::uint16_t topOfMemory) {
    first_ = firstControl;
    top_ = topOfMemory;
    // One paragraph goes to the control block itself: from 0A00h to A000h that leaves 95FFh, and
    // the block starts at 0A01h.
    const auto size = static_cast<std::uint16_t>(topOfMemory - firstControl - 1);
    write({firstControl, kLast, kFreeOwner, size});
    for (std::uint16_t i = 0; i < kNameLength; ++i)
        memory_.write8(firstControl, static_cast<std::uint16_t>(kNameOffset + i), 0);
}

// Joins forward only, and only when `control` itself is free. The caller's copy is updated along
// with memory, so it can go on with the new size.
void MemoryBlocks::joinFree(Control& control) {
    while (control.type == kMiddle && control.owner == kFreeOwner && control.end() < top_) {
        const Control next = read(static_cast<std::uint16_t>(control.end()));
        if (next.owner != kFreeOwner || (next.type != kMiddle && next.type != kLast)) return;
        if (next.end() > top_) return;
        // The neighbour's control paragraph becomes usable too: sizes 5 and 3 join to 9. Its type
        // is taken over as well, so that a block that swallows the last one becomes the last.
        control.size = static_cast<std::uint16_t>(control.size + 1 + next.size);
        control.type = next.type;
        write(control);
    }
}

// `paragraphs` must not exceed the block's size. Cutting 6 from a block of 10 puts the new control
// 7 paragraphs after the old one and leaves 3 free; the remainder inherits the type, so the end of
// the chain stays marked.
void MemoryBlocks::split(Control& control, std::uint16_t paragraphs) {
    if (control.size == paragraphs) return;
    // A remainder of one paragraph holds only its control block: it is an
    // empty free block, as DOS leaves it.
    Control rest{static_cast<std::uint16_t>(control.at + 1 + paragraphs), control.type, kFreeOwner,
                 static_cast<std::uint16_t>(control.size - paragraphs - 1)};
    write(rest);
    control.type = kMiddle;
    control.size = paragraphs;
    write(control);
    // When a block in use shrinks, the paragraphs it gives up may lie just before another free
    // block.
    joinFree(rest);
}

// First fit: the lowest free block that is large enough is cut to size. `largest` is the true
// maximum only when memory is insufficient, since a success or a broken chain ends the walk early.
std::uint16_t MemoryBlocks::allocate(std::uint16_t paragraphs, std::uint16_t owner, std::uint16_t& segment,
                                     std::uint16_t& largest) {
    largest = 0;
    std::uint32_t at = first_;
    while (at < top_) {
        Control c = read(static_cast<std::uint16_t>(at));
        if ((c.type != kMiddle && c.type != kLast) || c.end() > top_) return kErrBlocksDestroyed;
        if (c.owner == kFreeOwner) {
            joinFree(c);
            if (c.size >= paragraphs) {
                split(c, paragraphs);
                // split has written the control with its free owner, so it is written once more
                // with the new one.
                c.owner = owner;
                write(c);
                segment = c.block();
                return 0;
            }
            largest = std::max(largest, c.size);
        }
        if (c.type == kLast) break;
        at = c.end();
    }
    return kErrInsufficientMemory;
}

// Matches only the exact start of a block, not a segment inside it. `control` is set only on
// success, and `destroyed` tells a broken chain from an unknown segment.
bool MemoryBlocks::find(std::uint16_t segment, Control& control, bool& destroyed) const {
    destroyed = false;
    std::uint32_t at = first_;
    while (at < top_) {
        const Control c = read(static_cast<std::uint16_t>(at));
        if ((c.type != kMiddle && c.type != kLast) || c.end() > top_) {
            destroyed = true;
            return false;
        }
        if (c.block() == segment) {
            control = c;
            return true;
        }
        // The chain runs upward in memory, so a block beyond `segment` means that it is not there.
        if (c.type == kLast || c.block() > segment) return false;
        at = c.end();
    }
    return false;
}

std::uint16_t MemoryBlocks::release(std::uint16_t segment) {
    Control c{};
    bool destroyed = false;
    if (!find(segment, c, destroyed)) return destroyed ? kErrBlocksDestroyed : kErrInvalidBlock;
    c.owner = kFreeOwner;
    write(c);
    return 0;
}

std::uint16_t MemoryBlocks::resize(std::uint16_t segment, std::uint16_t paragraphs, std::uint16_t& largest) {
    Control c{};
    bool destroyed = false;
    if (!find(segment, c, destroyed)) return destroyed ? kErrBlocksDestroyed : kErrInvalidBlock;
    if (paragraphs <= c.size) {
        split(c, paragraphs);
        return 0;
    }
    // Grow into the free blocks that follow, without taking them over yet.
    std::uint32_t room = c.size;
    // This walk only reads, so a request that fails leaves the chain unchanged. A block of 4
    // followed by a free one of 10 has room for 15, the control between them included.
    Control next = c;
    while (next.type == kMiddle && next.end() < top_) {
        next = read(static_cast<std::uint16_t>(next.end()));
        if (next.owner != kFreeOwner || (next.type != kMiddle && next.type != kLast) || next.end() > top_)
            break;
        room += 1u + next.size;
        if (room >= paragraphs) break;
    }
    if (room < paragraphs) {
        largest = static_cast<std::uint16_t>(std::min<std::uint32_t>(room, 0xFFFF));
        return kErrInsufficientMemory;
    }
    // Take the free blocks over, then give back what is too much.
    const std::uint16_t owner = c.owner;
    // joinFree works only on a free block, so the owner is put aside for the call and restored
    // right after.
    c.owner = kFreeOwner;
    joinFree(c);
    c.owner = owner;
    write(c);
    split(c, paragraphs);
    return 0;
}

// A program's environment and further blocks carry its PSP as owner, so one call frees them
// together. The walk stops at a damaged control and leaves what follows as it is.
void MemoryBlocks::releaseOwnedBy(std::uint16_t owner) {
    std::uint32_t at = first_;
    while (at < top_) {
        Control c = read(static_cast<std::uint16_t>(at));
        if ((c.type != kMiddle && c.type != kLast) || c.end() > top_) return;
        if (c.owner == owner) {
            c.owner = kFreeOwner;
            write(c);
        }
        if (c.type == kLast) return;
        at = c.end();
    }
}

// The control block lies one paragraph below the segment. It is written without a search, so
// `segment` must be the start of a block, as allocate returns it.
void MemoryBlocks::setOwner(std::uint16_t segment, std::uint16_t owner) {
    memory_.write16(static_cast<std::uint16_t>(segment - 1), kOwnerOffset, owner);
}

// A shorter name is padded with zeros; one of eight characters has no zero after it.
void MemoryBlocks::setName(std::uint16_t segment, const std::string& name) {
    const auto at = static_cast<std::uint16_t>(segment - 1);
    for (std::size_t i = 0; i < kNameLength; ++i)
        memory_.write8(at, static_cast<std::uint16_t>(kNameOffset + i),
                       i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0);
}

// Not const, because it joins free neighbours on the way: the result is then a size that allocate
// can give. A broken chain ends the walk with the largest found so far.
std::uint16_t MemoryBlocks::largestFree() {
    std::uint16_t largest = 0;
    std::uint32_t at = first_;
    while (at < top_) {
        Control c = read(static_cast<std::uint16_t>(at));
        if ((c.type != kMiddle && c.type != kLast) || c.end() > top_) break;
        if (c.owner == kFreeOwner) {
            joinFree(c);
            largest = std::max(largest, c.size);
        }
        if (c.type == kLast) break;
        at = c.end();
    }
    return largest;
}

// 0 can mean an unknown segment or a real block of no paragraphs.
std::uint16_t MemoryBlocks::sizeOf(std::uint16_t segment) const {
    Control c{};
    bool destroyed = false;
    return find(segment, c, destroyed) ? c.size : 0;
}

// An unknown segment gives the same answer as a free block.
std::uint16_t MemoryBlocks::ownerOf(std::uint16_t segment) const {
    Control c{};
    bool destroyed = false;
    return find(segment, c, destroyed) ? c.owner : kFreeOwner;
}

bool MemoryBlocks::intact() const {
    std::uint32_t at = first_;
    while (at < top_) {
        const Control c = read(static_cast<std::uint16_t>(at));
        if ((c.type != kMiddle && c.type != kLast) || c.end() > top_) return false;
        // The last block must end exactly at the top of memory; one that stops short means that
        // paragraphs have been lost from the chain.
        if (c.type == kLast) return c.end() == top_;
        at = c.end();
    }
    return false;
}

}  // namespace machine::dos
