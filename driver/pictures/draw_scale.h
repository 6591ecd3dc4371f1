// Resizing a decoded picture before it is drawn: icons to the icon cell,
// background pictures to the whole screen.
//
// Shrinking averages every source pixel by the share of it that each target
// pixel covers (a box filter), so that fine detail turns into its mean colour
// instead of flickering away. Enlarging either repeats pixels (crisp, keeps
// every colour of the picture: icons, and pictures on a palette screen,
// where blended colours would only come out as the nearest palette colour)
// or interpolates between the four nearest pixels (smooth, for photographs
// on a true-colour screen). Colours are averaged weighted by their alpha, so
// transparent pixels lend no colour to their neighbours.
#pragma once

#include "driver/pictures/picture.h"

namespace driver {

enum class Enlarge { RepeatPixels, Interpolate };

// `picture` resized to width x height (each at least 1); a picture of that
// size already comes back unchanged.
images::Picture scalePicture(const images::Picture& picture, int width, int height, Enlarge enlarge);

}  // namespace driver
