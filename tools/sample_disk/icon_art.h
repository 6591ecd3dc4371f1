// The sample disk's icons, each drawn in a 32-unit square scaled to the
// image's size.
#pragma once

#include <string>
#include <vector>

#include "tools/sample_disk/canvas.h"
#include "tools/sample_disk/picture_files.h"

namespace sample_disk {

// An icon file of the sample disk: its name and its images, each drawn at
// its size and stored at its depth (0: as a PNG).
struct SampleIcon {
    std::string fileName;
    std::vector<IconImage> images;
};
std::vector<SampleIcon> sampleIcons();

}  // namespace sample_disk
