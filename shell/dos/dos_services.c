/* The DOS and BIOS services the shell and the programs use, each one
 * interrupt with its registers. */
#include "shell/dos/pc_calls.h"
#include "shell/dos/shell.h"

void dosTerminate(int exitCode) {
    struct PcRegisters r;
    pcClear(&r);
    r.ax = 0x4C00 | ((unsigned)exitCode & 0xFF);
    pcInterrupt(PC_DOS, &r);
}

/* The text ends at '$', not at a zero byte. Its near address is passed in DX alone, so it must lie
   in the segment DS holds. */
void dosDisplayString(const char* dollarEnded) {
    struct PcRegisters r;
    pcClear(&r);
    r.ax = 0x0900;
    r.dx = (unsigned)dollarEnded;
    pcInterrupt(PC_DOS, &r);
}

int dosCurrentDisk(void) {
    struct PcRegisters r;
    pcClear(&r);
    r.ax = 0x1900;
    pcInterrupt(PC_DOS, &r);
    return (int)(r.ax & 0xFF);
}

void dosSelectDisk(int drive) {
    struct PcRegisters r;
    pcClear(&r);
    r.ax = 0x0E00;
    r.dx = (unsigned)drive & 0xFF;
    pcInterrupt(PC_DOS, &r);
}

/* DOS counts drives from 1 here, with 0 for the current one, whereas dosCurrentDisk returns 0 for
   A:. DOS may fill all 64 bytes; on failure the caller gets an empty string. */
void dosGetCurrentDirectory(int drive, char* buffer64) {
    struct PcRegisters r;
    pcClear(&r);
    r.ax = 0x4700;
    r.dx = (unsigned)drive & 0xFF;
    r.si = (unsigned)buffer64;
    pcInterrupt(PC_DOS, &r);
    if (r.carry) buffer64[0] = '\0';
}

void dosChangeDirectory(const char* path) {
    struct PcRegisters r;
    pcClear(&r);
    r.ax = 0x3B00;
    r.dx = (unsigned)path;
    pcInterrupt(PC_DOS, &r);
}

/* DOS keeps the search state and each found entry in this area, so set it before dosFindFirst and
   leave its search state alone until the last dosFindNext. */
void dosSetTransferArea(unsigned char* area) {
    struct PcRegisters r;
    pcClear(&r);
    r.ax = 0x1A00;
    r.dx = (unsigned)area;
    pcInterrupt(PC_DOS, &r);
}

void dosFindFirst(const char* pattern, unsigned mask) {
    struct PcRegisters r;
    pcClear(&r);
    r.ax = 0x4E00;
    r.cx = mask;
    r.dx = (unsigned)pattern;
    pcInterrupt(PC_DOS, &r);
}

/* A listing asks for the next name and its attributes once an entry, up to
 * 500 times in a row: these two go straight to their registers. */
#asm
.text
export _dosFindNext
_dosFindNext:
  mov ah,#$4F
  int #$21
  ret

; dosGetFileAttributes(name, failed): CX on success, *failed = CF.
export _dosGetFileAttributes
_dosGetFileAttributes:
  /* The sbb and neg turn the carry into 0 or 1. The moves after them leave the flags alone, so jz
     still tests that result, and a failure returns 0. */
  push bp
  mov bp,sp
  mov dx,[bp+4]
  mov ax,#$4300
  int #$21
  sbb ax,ax
  neg ax
  mov bx,[bp+6]
  mov [bx],ax
  jz .attrok
  xor cx,cx
.attrok:
  mov ax,cx
  pop bp
  ret
#endasm

unsigned long biosTicks(void) {
    struct PcRegisters r;
    pcClear(&r);
    r.ax = 0x0000;
    pcInterrupt(PC_TIME, &r);
    /* The cast must precede the shift, as an unsigned has only 16 bits here: CX 0018 and DX 00B0
       make 0x1800B0. */
    return ((unsigned long)r.cx << 16) | r.dx;
}

unsigned biosReadSectors(int drive, int head, int cylinder, int sector, int count, unsigned char* buffer) {
    struct PcRegisters r;
    pcClear(&r);
    r.ax = 0x0200 | ((unsigned)count & 0xFF);
    /* Cylinder 2, sector 5 gives 0205. The BIOS reads the top two bits of CL as cylinder bits, so
       sector must stay within 1 to 63. */
    r.cx = (((unsigned)cylinder & 0xFF) << 8) | ((unsigned)sector & 0xFF);
    r.dx = (((unsigned)head & 0xFF) << 8) | ((unsigned)drive & 0xFF);
    r.bx = (unsigned)buffer;
    pcInterrupt(PC_DISK, &r);
    if (!r.carry && (r.ax >> 8) == 0) return 0;
    return r.ax;
}
