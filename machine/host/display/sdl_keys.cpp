/*
 * Turns SDL key events into the machine's modifier bits, scan codes and control characters, and
 * picks out the window's own full-screen keys. The full-screen test must come before the
 * translation, because specialKey also accepts Enter with Alt held and would report it as a plain
 * key press. A false result from specialKey leaves the event to text input.
 */
#include "machine/host/display/sdl_keys.h"

namespace machine {

// SDL's KMOD_SHIFT, KMOD_CTRL and KMOD_ALT masks cover the left and right keys, so either side
// sets the same bit.
std::uint8_t modifiersOf(Uint16 mod) {
    std::uint8_t m = 0;
    if (mod & KMOD_SHIFT) m |= kModShift;
    if (mod & KMOD_CTRL) m |= kModCtrl;
    if (mod & KMOD_ALT) m |= kModAlt;
    return m;
}

// F11 counts with any modifiers held, but Enter needs Alt without Ctrl or Shift.
bool fullScreenKey(const SDL_KeyboardEvent& key) {
    const SDL_Keycode sym = key.keysym.sym;
    if (sym == SDLK_F11) return true;
    return (sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (key.keysym.mod & KMOD_ALT) &&
           !(key.keysym.mod & (KMOD_CTRL | KMOD_SHIFT));
}

// Keys that produce no text of their own; printable ones arrive as text.
bool specialKey(const SDL_KeyboardEvent& key, Key& out) {
    // Written before the key is known, so `out` changes even when the result is false.
    out.modifiers = modifiersOf(key.keysym.mod);
    switch (key.keysym.sym) {
        case SDLK_ESCAPE:
            out.scan = kScanEsc;
            out.ascii = 27;
            return true;
        case SDLK_TAB:
            out.scan = kScanTab;
            out.ascii = 9;
            return true;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            out.scan = kScanEnter;
            out.ascii = 13;
            return true;
        case SDLK_BACKSPACE:
            out.scan = kScanBackspace;
            out.ascii = 8;
            return true;
        case SDLK_DELETE:
            // From here on `ascii` is not written and keeps the caller's value.
            out.scan = kScanDelete;
            return true;
        case SDLK_INSERT:
            out.scan = kScanInsert;
            return true;
        case SDLK_UP:
            out.scan = kScanUp;
            return true;
        case SDLK_DOWN:
            out.scan = kScanDown;
            return true;
        case SDLK_LEFT:
            out.scan = kScanLeft;
            return true;
        case SDLK_RIGHT:
            out.scan = kScanRight;
            return true;
        case SDLK_HOME:
            out.scan = kScanHome;
            return true;
        case SDLK_END:
            out.scan = kScanEnd;
            return true;
        case SDLK_PAGEUP:
            out.scan = kScanPgUp;
            return true;
        case SDLK_PAGEDOWN:
            out.scan = kScanPgDn;
            return true;
        default:
            break;
    }
    // Ctrl with a letter: the control character (clipboard keys and the like).
    if ((key.keysym.mod & KMOD_CTRL) && key.keysym.sym >= SDLK_a && key.keysym.sym <= SDLK_z) {
        out.scan = kScanCharacter;
        // Ctrl+A gives 1, Ctrl+C gives 3 and Ctrl+Z gives 26.
        out.ascii = static_cast<std::uint8_t>(key.keysym.sym - SDLK_a + 1);
        return true;
    }
    return false;
}

}  // namespace machine
