// Directory and drive listing, shared by filepick, iconshow and bmpshow.
//
// The programs keep what their list boxes show in string lists: fixed tables
// of fixed-size text slots numbered from 1. This module holds the directory
// search (DOS find first / find next through one program-owned transfer
// area), the directory listing that fills a string list, and filepick's own
// lists: the file list of the current directory with the 15-slot page that
// the file list box shows, and the drive list from a scan of the drives. It
// also tests the first floppy drive and removes parts of texts.
//
// Nothing here calls the driver. DOS failures are not reported: a search that
// fails gives the empty name, so a listing of a missing directory is empty.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "demos/demo_texts.h"

namespace listing {

// A table of `slots` texts of at most `slotSize` - 1 bytes each, numbered
// from 1, all empty at first. A slot number outside 1..slots reads as the
// empty text and stores nothing; a longer text is cut to fit.
class StringList {
public:
    StringList(int slots, int slotSize);
    void store(int slot, std::string_view text);
    const std::string& text(int slot) const;
    int slots() const { return static_cast<int>(texts_.size()); }

private:
    std::vector<std::string> texts_;
    std::size_t maxLength_;
};

inline constexpr int kFileSlots = 500;
inline constexpr int kDriveSlots = 25;
inline constexpr int kSlotSize = 15;
inline constexpr int kPageItems = 15;
inline constexpr int kLastPageTop = kFileSlots - 14;  // 486
inline constexpr const char* kBlankEntry = FILEPICK_BLANK_ENTRY;

// ---- the file selector's lists
extern StringList fileList;      // 500 slots: entries, then blank entries
extern std::int16_t fileCount;   // entries of the last listing, 0 to 500
extern StringList driveList;     // 25 slots: "A:", "C:", ..., then blank entries
extern std::int16_t driveCount;  // 1 to 25
extern std::string driveListText;

// ---- directory search
// The first name matching `pattern` (relative to the current drive and
// directory) with DOS's attribute rules for `mask`; empty when none matches.
std::string findFirst(const char* pattern, std::uint16_t mask);
// The next name of the same search; empty at its end.
std::string findNext();

enum class MarkDirectories { Yes, No };
// Fills slots 1.. of `list` with the names that match `pattern`, in the order
// DOS gives them, at most `limit` of them; with MarkDirectories::Yes a
// directory's name is stored as "[NAME]". Slots past the count are not
// touched; an empty search touches none. Returns the count.
std::int16_t listDirectory(StringList& list, const char* pattern, std::int16_t limit, std::uint16_t mask,
                           MarkDirectories mark);

// fileCount and the whole file list from the current directory ("*.*",
// directories included and marked, at most 500), blank entries after it.
void loadFileList();
// The list text of file-list slots top to top + 14, each followed by a comma.
std::string pageText(std::int16_t top);

// ---- drives
// "A:" in slot 1, then every drive from C on that DOS accepts, up to the
// first gap; the current drive is the same afterwards. Returns driveCount.
std::int16_t scanDrives();
// driveCount, the whole drive list (blank entries after the drives) and the
// drive list text of its 25 slots.
void loadDriveList();
// 0 when sector 1 of the first floppy drive could be read; otherwise the BIOS
// status x 256 + the sectors read. A status below 0x80 (such as 0x06, disk
// changed) is read again once, a second later.
std::int16_t floppyStatus();
// The current drive as one letter, "A" to "Z".
std::string currentDriveLetter();

// `text` with every occurrence of `part` removed, also those that a removal
// brings together; an empty part changes nothing.
std::string removeAll(std::string_view text, std::string_view part);

// ---- the galleries' lists (iconshow, bmpshow)
// The list text of slots 1 to `count`: each name followed by a comma, the
// last one too, at most `capacity` characters.
std::string listText(const StringList& list, std::int16_t count, std::size_t capacity);
// A name without its trailing blanks and control characters (codes up to 32).
std::string_view trimmedRight(std::string_view name);

}  // namespace listing
