// Removing every occurrence of a part from a text, and the galleries' list texts.
#include "demos/listing/listing.h"

namespace listing {

std::string removeAll(std::string_view text, std::string_view part) {
    std::string work(text);
    if (part.empty()) return work;
    // Each search starts again at the front, so that a removal which brings
    // a new occurrence together removes that one too.
    for (std::size_t at = work.find(part); at != std::string::npos; at = work.find(part))
        work.erase(at, part.size());
    return work;
}

std::string listText(const StringList& list, std::int16_t count, std::size_t capacity) {
    std::string text;
    for (int slot = 1; slot <= count; ++slot) {
        text += list.text(slot);
        text += ',';
    }
    if (text.size() > capacity) text.resize(capacity);
    return text;
}

std::string_view trimmedRight(std::string_view name) {
    while (!name.empty() && static_cast<unsigned char>(name.back()) <= 32) name.remove_suffix(1);
    return name;
}

}  // namespace listing
