/*
 * Hands drawdemo::run to boot::runProgram and returns its result as exit status.
 */
#include "boot/boot.h"
#include "demos/drawdemo/drawdemo.h"

int main() {
    return boot::runProgram(&drawdemo::run);
}
