#include "demos/filepick/filepick.h"

#include "client/kvis_client.h"
#include "shell/shell.h"

namespace filepick {

void run() {
    shell::shellStartup(shell::kReserveFilepick);
    shell::chooseVideoMode();
    while (shell::keyPressed() != -1) {
    }
    kvis::kvSetMode(-1, 0);
}

}  // namespace filepick
