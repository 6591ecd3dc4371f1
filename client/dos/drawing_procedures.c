/* Drawing primitives: pixel and line, and the services of the same family
 * that answer into a caller's result record (0x0C, 0x0E). Plain words only:
 * no texts, and BP is not set. */
#include "client/dos/kvis_request.h"

void kvService0C(int first, int second, KvResultRecord record) {
    struct KvRequest r;
    KV_START(r);
    KV_AH(r, KV_SERVICE_0C);
    KV_BX(r, first);
    KV_CX(r, second);
    kvRaise(&r);
    kvWriteSlot(record, 1, r.si);
    kvWriteSlot(record, 2, r.es);
}

void kvService0D(int first, int second, int third, int fourth) {
    struct KvRequest r;
    KV_START(r);
    KV_AH(r, KV_SERVICE_0D);
    KV_BX(r, first);
    KV_CX(r, second);
    KV_DX(r, third);
    KV_DI(r, fourth);
    kvRaise(&r);
}

void kvService0E(int first, KvResultRecord record) {
    struct KvRequest r;
    KV_START(r);
    KV_AH(r, KV_SERVICE_0E);
    KV_DI(r, first);
    kvRaise(&r);
    kvWriteSlot(record, 1, r.bx);
    kvWriteSlot(record, 2, r.cx);
    kvWriteSlot(record, 3, r.dx);
}

void kvLine(int x1, int y1, int x2, int y2, int colour, int extra) {
    struct KvRequest r;
    KV_START(r);
    KV_AH(r, KV_SERVICE_LINE);
    KV_BX(r, x1);
    KV_CX(r, y1);
    KV_DX(r, x2);
    KV_DI(r, y2);
    KV_SI(r, colour);
    KV_ES(r, extra);
    kvRaise(&r);
}

void kvService11(int first, int second, int third, int fourth, int fifth, int sixth) {
    struct KvRequest r;
    KV_START(r);
    KV_AH(r, KV_SERVICE_11);
    KV_BX(r, first);
    KV_CX(r, second);
    KV_DX(r, third);
    KV_DI(r, fourth);
    KV_SI(r, fifth);
    KV_ES(r, sixth);
    kvRaise(&r);
}

/* kvPutPixel, the request a drawing loop makes for every pixel, goes
 * straight to the registers: AH = 0x0B (AL keeps what it held), x -> BX,
 * y -> CX, colour -> SI, extra -> ES; nothing is read back. */
#asm
.text
export _kvPutPixel
_kvPutPixel:
  push bp
  mov bp,sp
  push si
  push es
  mov ah,#$0B
  mov bx,[bp+4]
  mov cx,[bp+6]
  mov si,[bp+8]
  mov es,[bp+10]
  int #$64
  pop es
  pop si
  pop bp
  ret
#endasm
