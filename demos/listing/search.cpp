// String lists, the directory search and the file selector's file list.
#include <algorithm>
#include <cstring>

#include "client/kvis_client.h"
#include "demos/listing/listing.h"
#include "machine/machine.h"

namespace listing {

namespace {

constexpr std::size_t kTransferAreaSize = 43;
// Offset 30 plus a 13-byte name field makes the 43 bytes of the area; kNameLength leaves out the
// closing zero, as "ABCDEFGH.EXT" has 12 characters.
constexpr std::size_t kNameField = 0x1E;
constexpr std::size_t kNameLength = 12;
constexpr std::uint16_t kDirectoryBit = 0x10;

// The one transfer area of every search of the program; all zeros at start.
std::uint8_t transferArea[kTransferAreaSize] = {};

// The name DOS left in the area, then the name field cleared: a search that
// fails writes nothing, so the next copy gives the empty name.
std::string takeName() {
    const char* field = reinterpret_cast<const char*>(transferArea + kNameField);
    std::string name(field, strnlen(field, kNameLength));
    std::memset(transferArea + kNameField, 0, kNameLength);
    return name;
}

}  // namespace

// Negative arguments become 0 before the cast, which would otherwise turn them into huge sizes.
StringList::StringList(int slots, int slotSize)
    : texts_(static_cast<std::size_t>(std::max(slots, 0))),
      maxLength_(static_cast<std::size_t>(std::max(slotSize - 1, 0))) {}

// With a slot size of 15, a text keeps its first 14 bytes.
void StringList::store(int slot, std::string_view text) {
    if (slot < 1 || slot > slots()) return;
    texts_[static_cast<std::size_t>(slot - 1)] = std::string(text.substr(0, maxLength_));
}

const std::string& StringList::text(int slot) const {
    // Static, so that the reference returned for a bad slot number stays valid after the call.
    static const std::string empty;
    if (slot < 1 || slot > slots()) return empty;
    return texts_[static_cast<std::size_t>(slot - 1)];
}

StringList fileList(kFileSlots, kSlotSize);
std::int16_t fileCount = 0;

// The transfer area has to be set before the search, because DOS puts its result there. It also
// holds the search's position for findNext, so starting a second search ends the first.
std::string findFirst(const char* pattern, std::uint16_t mask) {
    kvis::kvMachine().dos().setDiskTransferArea(transferArea);
    kvis::kvMachine().dos().findFirst(pattern, mask);
    return takeName();
}

std::string findNext() {
    kvis::kvMachine().dos().findNext();
    return takeName();
}

// Expects a limit of at least 1, as the count is compared only after an entry has been stored.
std::int16_t listDirectory(StringList& list, const char* pattern, std::int16_t limit, std::uint16_t mask,
                           MarkDirectories mark) {
    std::string name = findFirst(pattern, mask);
    if (name.empty()) return 0;
    std::int16_t count = 0;
    while (!name.empty()) {
        if (mark == MarkDirectories::Yes) {
            bool failed = false;
            // The bare name is looked up, without any path from the pattern, so marking suits
            // searches of the current directory.
            std::uint16_t attributes = kvis::kvMachine().dos().getFileAttributes(name.c_str(), failed);
            // The brackets make a 12-character name 14 long, which just fits a 15-byte slot.
            if (!failed && (attributes & kDirectoryBit) != 0) name = "[" + name + "]";
        }
        ++count;
        list.store(count, name);
        name = findNext();
        if (count == limit) break;
    }
    return count;
}

void loadFileList() {
    fileCount =
        listDirectory(fileList, FILEPICK_ALL_ENTRIES, kFileSlots, kDirectoryBit, MarkDirectories::Yes);
    // Overwrites what a longer earlier listing left behind: with 3 entries, slots 4 to 500 become
    // blank.
    for (int slot = fileCount + 1; slot <= kFileSlots; ++slot) fileList.store(slot, kBlankEntry);
}

std::string pageText(std::int16_t top) {
    std::string text;
    // Top 486 gives slots 486 to 500. A slot outside the list still adds its comma, so the text
    // keeps 15 items.
    for (int slot = top; slot <= top + kPageItems - 1; ++slot) {
        text += fileList.text(slot);
        text += ',';
    }
    return text;
}

}  // namespace listing
