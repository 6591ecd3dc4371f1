// The standard VGA colours: the 16 colours of every mode, and the default
// 256-colour palette that the 256-colour modes start from.
#pragma once

#include <array>
#include <cstdint>

namespace machine {

// 0x00RRGGBB
std::array<std::uint32_t, 256> standardVgaPalette();

}  // namespace machine
