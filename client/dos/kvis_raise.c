/* Raising interrupt 0x64 with a request's fields in the registers.
 *
 * Only the fields in the request's set mask are loaded: the others keep
 * what the registers held on entry, the caller's state. BX is the request's
 * address until last, so its own value waits on the stack; BP is loaded just
 * before the interrupt and the caller's BP comes back from the stack just
 * after. DS stays the data segment throughout (bcc's small model keeps DS
 * and SS equal, which is how the answer's record is found again). */
#include "client/dos/kvis_request.h"

/* The request being raised, found again after the interrupt. */
struct KvRequest *kvRaisingRequest;

#asm
.text
export _kvRaise
_kvRaise:
  push bp
  mov bp,sp
  push bx                          ; [bp-2]: the caller's BX
  push si
  push di
  push es
  push ds
  mov bx,[bp+4]
  mov [_kvRaisingRequest],bx
  test word ptr [bx+16],#$0001
  jz .kvnoah
  mov ah,[bx+1]
.kvnoah:
  test word ptr [bx+16],#$0002
  jz .kvnoal
  mov al,[bx]
.kvnoal:
  test word ptr [bx+16],#$0008
  jz .kvnocx
  mov cx,[bx+4]
.kvnocx:
  test word ptr [bx+16],#$0010
  jz .kvnodx
  mov dx,[bx+6]
.kvnodx:
  test word ptr [bx+16],#$0020
  jz .kvnosi
  mov si,[bx+8]
.kvnosi:
  test word ptr [bx+16],#$0040
  jz .kvnodi
  mov di,[bx+10]
.kvnodi:
  test word ptr [bx+16],#$0080
  jz .kvnoes
  mov es,[bx+12]
.kvnoes:
  test word ptr [bx+16],#$0004
  jz .kvkeepbx
  push word ptr [bx+2]
  jmp .kvbxready
.kvkeepbx:
  push word ptr [bp-2]
.kvbxready:
  test word ptr [bx+16],#$0100
  jz .kvnobp
  mov bp,[bx+14]
.kvnobp:
  pop bx
  int #$64
  push bx
  push ax
  mov ax,ss
  mov ds,ax
  mov bx,[_kvRaisingRequest]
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
  pop bx
  pop bp
  ret
#endasm
