// iconshow (being built): start-up, the mode chooser, then a key ends it.
#pragma once

namespace iconshow {

void run();

}  // namespace iconshow
