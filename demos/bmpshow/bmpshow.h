// bmpshow (being built): start-up, the mode chooser, then a key ends it.
#pragma once

namespace bmpshow {

void run();

}  // namespace bmpshow
