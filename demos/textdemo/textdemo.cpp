#include "demos/textdemo/textdemo.h"

#include "client/kvis_client.h"
#include "shell/shell.h"

namespace textdemo {

void run() {
    shell::shellStartup(shell::kReserveTextdemo);
    shell::chooseVideoMode();
    while (shell::keyPressed() != -1) {
    }
    kvis::kvSetMode(-1, 0);
}

}  // namespace textdemo
