// textdemo (being built): start-up, the mode chooser, then a key ends it.
#pragma once

namespace textdemo {

void run();

}  // namespace textdemo
