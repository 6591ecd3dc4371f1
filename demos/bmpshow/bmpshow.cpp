/*
 * Lets the user pick one bitmap from a folder and has the driver draw it. The directory search
 * fills a name list, that list becomes one text for a waiting list box, and the chosen row leads
 * back to a name. Text mode returns at the end.
 */
#include "demos/bmpshow/bmpshow.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "client/kvis_client.h"
#include "demos/demo_texts.h"
#include "demos/listing/listing.h"
#include "shell/shell.h"

namespace bmpshow {

namespace {

constexpr std::int16_t kMaxBitmaps = 25;
constexpr int kNameSlotSize = 40;
constexpr std::size_t kListTextCapacity = 1000;

listing::StringList bitmapList(kMaxBitmaps, kNameSlotSize);
std::int16_t count = 0;
// The list box reads its entries from here while it waits, so the text lives
// for the whole run.
std::string listText;

}  // namespace

void run() {
    using namespace kvis;
    shell::shellStartup(shell::kReserveBmpshow);
    shell::chooseVideoMode();

    count = listing::listDirectory(bitmapList, BMPSHOW_PATTERN, kMaxBitmaps, 0, listing::MarkDirectories::No);
    // Keeps the count within the list's 25 slots, as it also sets the box's rows and bounds the
    // choice.
    if (count > kMaxBitmaps) count = kMaxBitmaps;
    listText = listing::listText(bitmapList, count, kListTextCapacity);

    kvMouseMove(210, 150, 0);
    kvMouseOn(0);
    kvListBox(220, 10, 0, count, count, 13, 0, 0, 1, listText.c_str());
    // Copied at once, because the closing kvSetMode overwrites kvResult1.
    const std::int16_t chosen = kvResult1;

    if (chosen >= 1 && chosen <= count) {
        const std::string path = BMPSHOW_FOLDER + std::string(listing::trimmedRight(bitmapList.text(chosen)));
        kvDrawBitmap(1, 1, path.c_str());
    }

    while (shell::keyPressed() != -1) {
    }
    kvSetMode(-1, 0);
}

}  // namespace bmpshow
