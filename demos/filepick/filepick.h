// filepick (being built): start-up, the mode chooser, then a key ends it.
#pragma once

namespace filepick {

void run();

}  // namespace filepick
