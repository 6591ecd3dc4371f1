// Drawing a picture in a palette mode whose palette does not hold its
// colours: error diffusion (Floyd–Steinberg), so that areas keep their
// colour on average where single pixels cannot.
//
// Each pixel takes the palette colour nearest (in OKLab) to its own colour
// plus the error diffused to it; the quantisation error of that choice
// (the colour wanted less the colour taken, a channel at a time) is
// diffused in sixteenths: 7 to the next pixel of the row, 3, 5 and 1 to the
// three pixels below it. Rows go three by three from the top row of the
// visible part down, the bands alternately left to right and right to left
// (serpentine), so that the error does not drift to one side; the rows of
// a band run the same way, so each can be worked on a few pixels behind
// the one above it, at once. The result depends only on the picture, its
// place and the screen under its translucent pixels. Transparent pixels
// leave the screen as it is and carry no error across.
#pragma once

#include "driver/canvas.h"
#include "driver/pictures/draw.h"
#include "driver/pictures/picture.h"

namespace driver {

// Draws the part `visible` (screen coordinates, inside the screen) of
// `picture`, whose top left corner is at (x, y).
void drawDithered(machine::Video& video, const ColourMapper& colours, const images::Picture& picture, int x,
                  int y, const Rect& visible);

}  // namespace driver
