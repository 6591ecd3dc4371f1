#include "demos/bmpshow/bmpshow.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "client/kvis_client.h"
#include "demos/filepick/listing.h"
#include "shell/shell.h"

namespace bmpshow {

namespace {

constexpr std::int16_t kMaxBitmaps = 25;
constexpr int kNameSlotSize = 40;
constexpr std::size_t kListTextCapacity = 1000;

listing::StringList bitmapList(kMaxBitmaps, kNameSlotSize);
std::int16_t count = 0;
// The list box reads its entries from here, so the text stays put for the
// whole run rather than living in a temporary.
char listTextBuffer[kListTextCapacity + 1] = {};

// The name without trailing blanks and control characters (codes up to 32).
std::string_view trimmedRight(std::string_view name) {
    while (!name.empty() && static_cast<unsigned char>(name.back()) <= 32) name.remove_suffix(1);
    return name;
}

// Every name of the bitmap list followed by a comma, the last one too.
void buildListText() {
    std::string text;
    for (int slot = 1; slot <= count; ++slot) {
        text += bitmapList.text(slot);
        text += ',';
    }
    const std::size_t length = std::min(text.size(), kListTextCapacity);
    std::memcpy(listTextBuffer, text.data(), length);
    listTextBuffer[length] = '\0';
}

}  // namespace

void run() {
    using namespace kvis;
    shell::shellStartup(shell::kReserveBmpshow);
    shell::chooseVideoMode();

    count = listing::listDirectory(bitmapList, "images\\*.bmp", kMaxBitmaps, 0, listing::MarkDirectories::No);
    if (count > kMaxBitmaps) count = kMaxBitmaps;
    buildListText();

    kvMouseMove(210, 150, 0);
    kvMouseOn(0);
    kvListBox(220, 10, 0, count, count, 13, 0, 0, 1, listTextBuffer);
    const std::int16_t chosen = kvResult1;

    if (chosen >= 1 && chosen <= count) {
        const std::string path = "images\\" + std::string(trimmedRight(bitmapList.text(chosen)));
        kvDrawBitmap(1, 1, path.c_str());
    }

    while (shell::keyPressed() != -1) {
    }
    kvSetMode(-1, 0);
}

}  // namespace bmpshow
