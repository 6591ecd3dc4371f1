// kvis: runs a DOS program on the virtual PC with the K_VIS driver resident.
#include "boot/dos_program.h"

int main(int argc, char** argv) {
    boot::runCommandLine(argc, argv);
}
