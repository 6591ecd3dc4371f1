// The kit's text conversion: the machine's own code page 850 codec.
#include "client/kvis_text.h"
#include "machine/base/codepage.h"

namespace kvis {

std::string toCodePage(std::string_view utf8) {
    return machine::utf8ToCp850(utf8);
}

std::string fromCodePage(std::string_view codePage850) {
    return machine::cp850ToUtf8(codePage850);
}

}  // namespace kvis
