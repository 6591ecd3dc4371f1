// Services that no program calls are accepted and answered without effect.
#include "driver/services.h"

namespace driver {

void serviceNothing(Driver&, machine::Registers&) {}

}  // namespace driver
