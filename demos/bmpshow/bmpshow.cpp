#include "demos/bmpshow/bmpshow.h"

#include "client/kvis_client.h"
#include "shell/shell.h"

namespace bmpshow {

void run() {
    shell::shellStartup(shell::kReserveBmpshow);
    shell::chooseVideoMode();
    while (shell::keyPressed() != -1) {
    }
    kvis::kvSetMode(-1, 0);
}

}  // namespace bmpshow
