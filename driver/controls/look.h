// The controls' common look: a desktop of the VGA era.
//
// Bevels are light at the top left and dark at the bottom right, drawn in
// the standard colours 15 (white), 7 (light grey), 8 (dark grey) and 0
// (black), which every mode has as colour numbers 0 to 15. Texts use the
// 8 x 16 font; a control's focus is a dotted rectangle. All drawing goes
// through the canvas and is clipped to the screen.
#pragma once

#include <cstdint>

#include "driver/canvas.h"

namespace driver::look {

// Colour numbers of the standard palette.
inline constexpr int kBlack = 0;
inline constexpr int kBlue = 1;
inline constexpr int kLightGrey = 7;
inline constexpr int kDarkGrey = 8;
inline constexpr int kWhite = 15;

inline constexpr int kTextHeight = 16;  // the 8 x 16 font
inline constexpr int kCharWidth = 8;

// A raised two-pixel bevel (the window's frame, the close box): two white
// lines at the top left, black and dark grey at the bottom right; the face
// is filled.
void raised(Canvas& c, Rect r, int face = kLightGrey);
// The pressed form of `raised`: dark at the top left.
void pressed(Canvas& c, Rect r, int face = kLightGrey);
// A push surface outlined in black (buttons, the slider's arrows and knob):
// inside the outline two white lines at the top left and two dark grey at
// the bottom right, so the light edge shows on a white ground too.
void outlinedRaised(Canvas& c, Rect r, int face = kLightGrey);
// The pressed form of `outlinedRaised`: inside the outline one dark grey
// line at the top left, the face flat.
void outlinedPressed(Canvas& c, Rect r, int face = kLightGrey);
// A sunken two-pixel field (list box, edit box, slider track); `face` fills it.
void sunken(Canvas& c, Rect r, int face);
// A dotted one-pixel rectangle: the focus mark.
void focusMark(Canvas& c, Rect r, int colour = kBlack);
// A small solid triangle pointing up (true) or down, centred in `r`.
void arrow(Canvas& c, Rect r, bool up, int colour = kBlack);
// Text in the 8 x 16 font, cut at `maxWidth` pixels (no cut when negative).
int text(Canvas& c, int x, int y, const char* s, int colour, int maxWidth = -1);

}  // namespace driver::look
