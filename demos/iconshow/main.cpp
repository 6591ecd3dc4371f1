/*
 * Runs iconshow::run through boot::runProgram, whose result becomes the exit code.
 */
#include "boot/boot.h"
#include "demos/iconshow/iconshow.h"

int main() {
    return boot::runProgram(&iconshow::run);
}
