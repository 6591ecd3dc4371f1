#include "demos/iconshow/iconshow.h"

#include "client/kvis_client.h"
#include "shell/shell.h"

namespace iconshow {

void run() {
    shell::shellStartup(shell::kReserveIconshow);
    shell::chooseVideoMode();
    while (shell::keyPressed() != -1) {
    }
    kvis::kvSetMode(-1, 0);
}

}  // namespace iconshow
