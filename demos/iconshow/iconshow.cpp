/*
 * Lists icon files, draws the one picked under its name and waits for a key. The number the list
 * box reports is used as a slot of iconList, so the list must keep its order between building the
 * text and reading the result. Without a valid pick no icon is drawn, but a key is still needed to
 * leave.
 */
#include "demos/iconshow/iconshow.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "client/kvis_client.h"
#include "demos/demo_texts.h"
#include "demos/listing/listing.h"
#include "shell/shell.h"

namespace iconshow {

namespace {

constexpr std::int16_t kMaxIcons = 25;
constexpr int kNameSlotSize = 40;
constexpr std::size_t kListTextCapacity = 1000;

listing::StringList iconList(kMaxIcons, kNameSlotSize);
std::int16_t count = 0;
// The list box reads its entries from here while it waits, so the text lives
// for the whole run.
std::string listText;

}  // namespace

void run() {
    using namespace kvis;
    shell::shellStartup(shell::kReserveIconshow);
    shell::chooseVideoMode();

    count = listing::listDirectory(iconList, ICONSHOW_PATTERN, kMaxIcons, 0, listing::MarkDirectories::No);
    if (count > kMaxIcons) count = kMaxIcons;
    listText = listing::listText(iconList, count, kListTextCapacity);

    kvMouseMove(210, 150, 0);
    kvMouseOn(0);
    // No kvWaitEvent follows: the box does its own waiting, and kvResult1 then holds the picked
    // entry, counted from 1.
    kvListBox(220, 10, 0, count, count, 13, 0, 0, 1, listText.c_str());
    const std::int16_t chosen = kvResult1;

    if (chosen >= 1 && chosen <= count) {
        kvBox(0, 0, shell::screenWidth, shell::screenHeight, 3, -1, 1, 0);
        const std::string_view name = listing::trimmedRight(iconList.text(chosen));
        const std::string path = ICONSHOW_FOLDER + std::string(name);
        // Only the label drops the extension; the path above keeps it.
        const std::string label = listing::removeAll(name, ICONSHOW_EXTENSION);
        kvDrawIcon(30, 30, path.c_str(), label.c_str());
    }

    while (shell::keyPressed() != -1) {
    }
    kvSetMode(-1, 0);
}

}  // namespace iconshow
