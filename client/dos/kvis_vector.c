/* The driver's presence test and the data segment, straight from DOS and
 * the processor. */
#include "client/dos/kvis_request.h"

#asm
.text
export _kvCurrentDataSegment
_kvCurrentDataSegment:
  mov ax,ds
  ret

; 1 when the vector of interrupt 0x64 is not 0000:0000 (DOS get vector).
export _kvDriverInstalled
_kvDriverInstalled:
  push bx
  push es
  mov ax,#$3564
  int #$21
  mov ax,es
  or ax,bx
  jz .kvabsent
  mov ax,#1
.kvabsent:
  pop es
  pop bx
  ret
#endasm
