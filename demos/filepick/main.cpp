/*
 * Hands filepick::run to boot::runProgram and returns its result as exit status.
 */
#include "boot/boot.h"
#include "demos/filepick/filepick.h"

int main() {
    return boot::runProgram(&filepick::run);
}
