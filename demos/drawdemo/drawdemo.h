// drawdemo: horizontal lines in cycling colours from the top and bottom
// edges towards the middle, a pause, then random pixels in random colours
// until a key is pressed.
#pragma once

namespace drawdemo {

void run();

// The random-pixel phase on its own, on a screen already set up (what `run`
// does after the pause; the benchmark runs it too): five passes of 32001
// pixels; true when a key ended it early.
bool pixelPhase();

}  // namespace drawdemo
