#include "demos/iconshow/iconshow.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "client/kvis_client.h"
#include "demos/filepick/listing.h"
#include "shell/shell.h"

namespace iconshow {

namespace {

constexpr std::int16_t kMaxIcons = 25;
constexpr int kNameSlotSize = 40;
constexpr std::size_t kListTextCapacity = 1000;

listing::StringList iconList(kMaxIcons, kNameSlotSize);
std::int16_t count = 0;
// The list box reads its entries from here, so the text stays put for the
// whole run rather than living in a temporary.
char listTextBuffer[kListTextCapacity + 1] = {};

// The name without trailing blanks and control characters (codes up to 32).
std::string_view trimmedRight(std::string_view name) {
    while (!name.empty() && static_cast<unsigned char>(name.back()) <= 32) name.remove_suffix(1);
    return name;
}

// Every name of the icon list followed by a comma, the last one too.
void buildListText() {
    std::string text;
    for (int slot = 1; slot <= count; ++slot) {
        text += iconList.text(slot);
        text += ',';
    }
    const std::size_t length = std::min(text.size(), kListTextCapacity);
    std::memcpy(listTextBuffer, text.data(), length);
    listTextBuffer[length] = '\0';
}

}  // namespace

void run() {
    using namespace kvis;
    shell::shellStartup(shell::kReserveIconshow);
    shell::chooseVideoMode();

    count = listing::listDirectory(iconList, "icons\\*.ico", kMaxIcons, 0, listing::MarkDirectories::No);
    if (count > kMaxIcons) count = kMaxIcons;
    buildListText();

    kvMouseMove(210, 150, 0);
    kvMouseOn(0);
    kvListBox(220, 10, 0, count, count, 13, 0, 0, 1, listTextBuffer);
    const std::int16_t chosen = kvResult1;

    if (chosen >= 1 && chosen <= count) {
        kvBox(0, 0, shell::screenWidth, shell::screenHeight, 3, -1, 1, 0);
        const std::string_view name = trimmedRight(iconList.text(chosen));
        const std::string path = "icons\\" + std::string(name);
        const std::string label = listing::removeAll(name, ".ICO");
        kvDrawIcon(30, 30, path.c_str(), label.c_str());
    }

    while (shell::keyPressed() != -1) {
    }
    kvSetMode(-1, 0);
}

}  // namespace iconshow
