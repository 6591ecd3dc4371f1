/* One driver request of the DOS library: the register values to load and
 * which of them the service names (the rest keep what the registers held),
 * and the answer, which kvRaise stores back into the same record.
 *
 * Invariant: the layout is the one kvis_raise.c's code addresses (word
 * offsets 0 to 14, the set mask at 16). */
#ifndef KVIS_REQUEST_H
#define KVIS_REQUEST_H

#include "client/dos/kvis.h"
#include "client/kvis_services.h"

struct KvRequest {
    unsigned ax, bx, cx, dx, si, di, es, bp;
    unsigned set;
};

#define KV_FIELD_AH 0x01
#define KV_FIELD_AL 0x02
#define KV_FIELD_AX 0x03
#define KV_FIELD_BX 0x04
#define KV_FIELD_CX 0x08
#define KV_FIELD_DX 0x10
#define KV_FIELD_SI 0x20
#define KV_FIELD_DI 0x40
#define KV_FIELD_ES 0x80
#define KV_FIELD_BP 0x100

/* Loads the named fields, raises interrupt 0x64 and stores AX, BX, CX, DX,
 * SI, DI and ES as the driver left them; every other register, BP among
 * them, is the caller's again afterwards. */
void kvRaise(struct KvRequest* request);

#define KV_LOW_BYTE(v) ((unsigned)(v)&0xFF)
/* Two byte arguments in one word: the first into the high byte. */
#define KV_PACK_BYTES(high, low) ((KV_LOW_BYTE(high) << 8) | KV_LOW_BYTE(low))
#define KV_FUNCTION_WORD(function, sub) (((unsigned)(function) << 8) | KV_LOW_BYTE(sub))
#define KV_FLAG_INCREMENT(flag, increment) ((flag) == 1 ? (increment) : 0)

#define KV_START(r) ((r).set = 0)
#define KV_AH(r, v) ((r).ax = (unsigned)(v) << 8, (r).set |= KV_FIELD_AH)
#define KV_AX(r, v) ((r).ax = (unsigned)(v), (r).set |= KV_FIELD_AX)
#define KV_BX(r, v) ((r).bx = (unsigned)(v), (r).set |= KV_FIELD_BX)
#define KV_CX(r, v) ((r).cx = (unsigned)(v), (r).set |= KV_FIELD_CX)
#define KV_DX(r, v) ((r).dx = (unsigned)(v), (r).set |= KV_FIELD_DX)
#define KV_SI(r, v) ((r).si = (unsigned)(v), (r).set |= KV_FIELD_SI)
#define KV_DI(r, v) ((r).di = (unsigned)(v), (r).set |= KV_FIELD_DI)
#define KV_ES(r, v) ((r).es = (unsigned)(v), (r).set |= KV_FIELD_ES)
#define KV_BP_ZERO(r) ((r).bp = 0, (r).set |= KV_FIELD_BP)

/* A text in ES:SI; DS:DI needs DI only, DS being the data segment already. */
#define KV_TEXT_ES_SI(r, text) (KV_ES(r, kvDataSegment()), KV_SI(r, kvTextOffset(text)))
#define KV_TEXT_DS_DI(r, text) KV_DI(r, kvTextOffset(text))

/* A text's offset in the data segment; a null text is the empty one. */
unsigned kvTextOffset(const char* text);

/* Slot k (1, 2, 3) of a caller's result record, byte by byte. */
void kvWriteSlot(KvResultRecord record, int slot, unsigned value);

#endif
