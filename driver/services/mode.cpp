// Mode switches, boxes and the mouse pointer.

#include "driver/controls/control_set.h"
#include "driver/services/services.h"
#include "driver/video_modes.h"

namespace driver {

namespace {

enum ModeStatus : std::uint16_t { kModeSet = 0, kModeFailed = 1, kNoMouse = 2, kNoCursorFile = 3 };

// The first switch to graphics switches the driver on: it needs the mouse
// and its pointer file. On failure the card stays in text mode.
ModeStatus switchOn(Driver& d) {
    if (!d.pc.settings().mousePresent) return kNoMouse;
    auto file = d.pc.readDriverFile("Cursor.f16", 4096);
    if (!file) {
        machine::diagnostic("cannot load the pointer: " + file.error());
        return kNoCursorFile;
    }
    auto image = decodeCursorFile(*file);
    if (!image) {
        machine::diagnostic("cannot load the pointer: " + d.pc.settings().home +
                            "/Cursor.f16: " + image.error());
        return kNoCursorFile;
    }
    d.pc.video().setPointerImage(16, 16, image->argb, image->hotX, image->hotY);
    return kModeSet;
}

void answerMode(Driver& d, machine::Registers& regs, std::uint16_t status) {
    regs.ax = status;
    if (d.pc.video().graphics()) {
        regs.cx = static_cast<std::uint16_t>(d.pc.video().width());
        regs.dx = static_cast<std::uint16_t>(d.pc.video().height());
    } else {
        regs.cx = 80;  // the text screen, in characters
        regs.dx = 25;
    }
}

}  // namespace

void serviceSetMode(Driver& d, machine::Registers& regs) {
    const int code = static_cast<std::int16_t>(regs.bx);
    if (isTextModeCode(code)) {
        d.controls->clear();
        d.pointerShown = false;
        d.pc.video().setPointerVisible(false);
        d.pc.bios().setTextMode();
        d.modeCode = -1;
        return answerMode(d, regs, kModeSet);
    }
    const auto mode = videoMode(code);
    if (!mode) return answerMode(d, regs, kModeFailed);
    if (!d.switchedOn) {
        const ModeStatus status = switchOn(d);
        if (status != kModeSet) return answerMode(d, regs, status);
    }
    if (d.pc.video().setGraphicsMode(*mode) != machine::ModeSetResult::Ok)
        return answerMode(d, regs, kModeFailed);
    d.switchedOn = true;
    d.modeCode = code;
    d.controls->clear();
    answerMode(d, regs, kModeSet);
}

// Box styles (AL): 0 outline; 1 filled; 2 raised panel; 3 sunken panel;
// 4 outline with a one-pixel shadow; 5 filled with a black outline. AL + 0x0A
// (the flag) draws the same box by XOR, so drawing it twice removes it. The
// extra word (ES) is reserved: the programs pass -1.
void serviceBox(Driver& d, machine::Registers& regs) {
    if (!d.canvas.active()) return;
    const Rect r = normalized(static_cast<std::int16_t>(regs.bx), static_cast<std::int16_t>(regs.cx),
                              static_cast<std::int16_t>(regs.dx), static_cast<std::int16_t>(regs.di));
    const std::uint32_t colour = d.canvas.colour(regs.si & 0xFF);
    int style = regs.al();
    const bool xorMode = style >= 0x0A;
    if (xorMode) style -= 0x0A;
    if (style > 5) return;
    if (xorMode) {
        const Rect c = d.canvas.clip(r);
        for (int y = c.y1; y <= c.y2; ++y)
            for (int x = c.x1; x <= c.x2; ++x) {
                const bool inside = style == 1 || style == 5 || style == 2 || style == 3;
                const bool edge = x == r.x1 || x == r.x2 || y == r.y1 || y == r.y2;
                if (inside || edge) d.canvas.pixel(x, y, d.canvas.pixelAt(x, y) ^ colour);
            }
        return;
    }
    const std::uint32_t white = d.canvas.colour(15), grey = d.canvas.colour(8), black = d.canvas.colour(0);
    switch (style) {
        case 0:
            d.canvas.frame(r, colour);
            break;
        case 1:
            d.canvas.fill(r, colour);
            break;
        case 2:
        case 3: {
            d.canvas.fill(r, colour);
            const std::uint32_t light = style == 2 ? white : grey, dark = style == 2 ? grey : white;
            d.canvas.horizontal(r.x1, r.x2, r.y1, light);
            d.canvas.vertical(r.x1, r.y1, r.y2, light);
            d.canvas.horizontal(r.x1, r.x2, r.y2, dark);
            d.canvas.vertical(r.x2, r.y1, r.y2, dark);
            break;
        }
        case 4:
            d.canvas.frame(r, colour);
            d.canvas.horizontal(r.x1 + 1, r.x2 + 1, r.y2 + 1, black);
            d.canvas.vertical(r.x2 + 1, r.y1 + 1, r.y2 + 1, black);
            break;
        case 5:
            d.canvas.fill(r, colour);
            d.canvas.frame(r, black);
            break;
        default:
            break;
    }
}

// The option word of the pointer services is reserved (the programs pass 0).
void serviceMouseOn(Driver& d, machine::Registers&) {
    if (!d.switchedOn) return;
    d.pointerShown = true;
    d.syncPointer();
    d.pc.video().setPointerVisible(d.pc.video().graphics());
}

void serviceMouseOff(Driver& d, machine::Registers&) {
    d.pointerShown = false;
    d.pc.video().setPointerVisible(false);
}

void serviceMouseMove(Driver& d, machine::Registers& regs) {
    d.pc.movePointer(static_cast<std::int16_t>(regs.bx), static_cast<std::int16_t>(regs.cx));
    d.syncPointer();
}

}  // namespace driver
