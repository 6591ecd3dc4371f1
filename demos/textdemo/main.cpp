/*
 * Runs textdemo::run through boot::runProgram, whose result becomes the exit code.
 */
#include "boot/boot.h"
#include "demos/textdemo/textdemo.h"

int main() {
    return boot::runProgram(&textdemo::run);
}
