/* Raising the DOS and BIOS interrupts with a record of registers. An INT
 * instruction names its number in the code, so the record's number picks
 * one of five INT instructions. */
#include "shell/dos/pc_calls.h"

#include "client/dos/kvis.h"

/* Kept in memory because the interrupt needs the general registers for its own values. A nested
   pcInterrupt, as from an interrupt handler, would overwrite both. */
struct PcRegisters *pcRaisingRecord;
int pcRaisingNumber;

void pcClear(struct PcRegisters *registers) {
    registers->ax = registers->bx = registers->cx = registers->dx = 0;
    registers->si = registers->di = 0;
    /* Lets services that take a buffer in ES, such as the disk read, accept a near address. */
    registers->es = kvCurrentDataSegment();
    registers->carry = 0;
}

#asm
.text
export _pcInterrupt
_pcInterrupt:
  /* BX is loaded last because it points to the record. After the interrupt, pushes leave the carry
     intact until sbb captures it. DS is then reloaded from SS to reach the record, so stack and
     data must share a segment. Another number raises nothing. */
  push bp
  mov bp,sp
  push si
  push di
  push es
  push ds
  mov ax,[bp+4]
  mov [_pcRaisingNumber],ax
  mov bx,[bp+6]
  mov [_pcRaisingRecord],bx
  mov ax,[bx]
  mov cx,[bx+4]
  mov dx,[bx+6]
  mov si,[bx+8]
  mov di,[bx+10]
  mov es,[bx+12]
  mov bx,[bx+2]
  cmp word ptr [_pcRaisingNumber],#$21
  jne .pcnot21
  int #$21
  jmp .pcraised
.pcnot21:
  cmp word ptr [_pcRaisingNumber],#$10
  jne .pcnot10
  int #$10
  jmp .pcraised
.pcnot10:
  cmp word ptr [_pcRaisingNumber],#$13
  jne .pcnot13
  int #$13
  jmp .pcraised
.pcnot13:
  cmp word ptr [_pcRaisingNumber],#$16
  jne .pcnot16
  int #$16
  jmp .pcraised
.pcnot16:
  cmp word ptr [_pcRaisingNumber],#$1A
  jne .pcraised
  int #$1A
.pcraised:
  push bx
  push ax
  sbb ax,ax
  neg ax
  push ax
  mov ax,ss
  mov ds,ax
  mov bx,[_pcRaisingRecord]
  pop word ptr [bx+14]
  pop word ptr [bx]
  pop word ptr [bx+2]
  mov [bx+4],cx
  mov [bx+6],dx
  mov [bx+8],si
  mov [bx+10],di
  mov [bx+12],es
  pop ds
  pop es
  pop di
  pop si
  pop bp
  ret

export _pcTickLow
_pcTickLow:
  mov ah,#$00
  int #$1A
  mov ax,dx
  ret

export _pcKeyWaiting
_pcKeyWaiting:
  /* DOS answers in AL, FF or 00; clearing AH makes the result 255 or 0. */
  mov ah,#$0B
  int #$21
  xor ah,ah
  ret

export _pcCodeSegment
_pcCodeSegment:
  mov ax,cs
  ret

export _pcWriteFar
_pcWriteFar:
  push bp
  mov bp,sp
  push es
  push bx
  mov es,[bp+4]
  mov bx,[bp+6]
  mov al,[bp+8]
  seg es
  mov [bx],al
  pop bx
  pop es
  pop bp
  ret
#endasm
