// The sample disk's bitmaps, drawn from simple shapes; flowerScene is the
// 640 x 480 meadow that textdemo shows behind its window.
#pragma once

#include "tools/sample_disk/canvas.h"

namespace sample_disk {

Canvas flowerScene();
Canvas sunsetScene();
Canvas boatScene();
Canvas tilesScene();
Canvas hillsScene();
Canvas glassScene();
Canvas rainbowScene();
Canvas ringsScene();
Canvas kiteScene();
Canvas chessScene();

}  // namespace sample_disk
