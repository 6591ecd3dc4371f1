/* The procedures that start-up needs first: mode switch, box, pointer. */
#include "client/dos/kvis_request.h"

/* Returns nothing; the caller finds the outcome in the three shared variables. */
void kvSetMode(int mode, int subFunction) {
    struct KvRequest r;
    KV_START(r);
    KV_AX(r, KV_FUNCTION_WORD(KV_SERVICE_SET_MODE, subFunction));
    KV_BX(r, mode);
    kvRaise(&r);
    /* kvRaise has replaced the function word in ax with the driver's answer. */
    kvStatus = (int)r.ax;
    kvResult1 = (int)r.cx;
    kvResult2 = (int)r.dx;
}

/* 0x1000 + style for styles 0 to 5, else 0; a flag of exactly 1 adds 0x0A. */
static unsigned boxFunctionWord(int style, int flag) {
    unsigned base = 0;
    /* Style 3 gives 0x1003, or 0x100D with flag 1; style 6 gives 0, or 0x000A with the flag. */
    if (style >= 0 && style <= 5) base = KV_BOX_BASE + (unsigned)style;
    return base + KV_FLAG_INCREMENT(flag, KV_BOX_FLAG_INCREMENT);
}

/* Style and flag travel only in the function word; the other six arguments fill a register each. */
void kvBox(int x1, int y1, int x2, int y2, int colour, int extra, int style, int flag) {
    struct KvRequest r;
    KV_START(r);
    KV_AX(r, boxFunctionWord(style, flag));
    KV_BX(r, x1);
    KV_CX(r, y1);
    KV_DX(r, x2);
    KV_DI(r, y2);
    KV_SI(r, colour);
    KV_ES(r, extra);
    kvRaise(&r);
}

void kvMouseOn(int option) {
    struct KvRequest r;
    KV_START(r);
    KV_AH(r, KV_SERVICE_MOUSE_ON);
    /* The option goes in DX, as in kvMouseMove, where BX and CX hold the position. */
    KV_DX(r, option);
    kvRaise(&r);
}

void kvMouseOff(void) {
    struct KvRequest r;
    KV_START(r);
    KV_AH(r, KV_SERVICE_MOUSE_OFF);
    kvRaise(&r);
}

void kvMouseMove(int x, int y, int option) {
    struct KvRequest r;
    KV_START(r);
    KV_AH(r, KV_SERVICE_MOUSE_MOVE);
    KV_BX(r, x);
    KV_CX(r, y);
    KV_DX(r, option);
    kvRaise(&r);
}
