/*
 * Runs bmpshow::run through boot::runProgram, whose result becomes the exit code.
 */
#include "boot/boot.h"
#include "demos/bmpshow/bmpshow.h"

int main() {
    return boot::runProgram(&bmpshow::run);
}
