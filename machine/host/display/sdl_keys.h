// The window's keys as the machine's: SDL key events that produce no text of
// their own become machine keys; printable keys arrive as SDL text input.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "machine/base/input_event.h"

namespace machine {

std::uint8_t modifiersOf(Uint16 mod);
// False for keys that are left to text input (or have no machine meaning).
bool specialKey(const SDL_KeyboardEvent& key, Key& out);
// Alt+Enter and F11: the window's own key for full screen, never the program's.
bool fullScreenKey(const SDL_KeyboardEvent& key);

}  // namespace machine
