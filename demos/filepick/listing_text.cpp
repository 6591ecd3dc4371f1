// Removing every occurrence of a part from a text.
#include "demos/filepick/listing.h"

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

}  // namespace listing
