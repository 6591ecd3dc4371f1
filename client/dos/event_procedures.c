/* Events and text: drawing a text, removing a control, waiting for the
 * user, and the services of the same range (0x28, 0x33, 0x34). */
#include "client/dos/kvis_request.h"

void kvService28(const char* text) {
    struct KvRequest r;
    KV_START(r);
    KV_AH(r, KV_SERVICE_28);
    KV_TEXT_ES_SI(r, text);
    KV_BP_ZERO(r);
    kvRaise(&r);
}

int kvText(int x, int y, int diLow, int diHigh, int dlLow, int height, int dhHigh, int subFunction,
           int dlHigh, const char* text) {
    /* Byte arithmetic wraps at 8 bits: height 1..16 travels as height - 1
     * in the low nibble of DH, the 4-bit dhHigh and dlHigh in the high
     * nibbles. */
    int dh = dhHigh * 16 + height - 1;
    int dl = dlHigh * 16 + dlLow;
    struct KvRequest r;
    KV_START(r);
    KV_AX(r, KV_FUNCTION_WORD(KV_SERVICE_TEXT, subFunction));
    KV_BX(r, x);
    KV_CX(r, y);
    KV_DX(r, KV_PACK_BYTES(dh, dl));
    KV_DI(r, KV_PACK_BYTES(diHigh, diLow));
    KV_TEXT_ES_SI(r, text);
    KV_BP_ZERO(r);
    kvRaise(&r);
    return (int)r.bx;
}

void kvRemoveControl(int handle) {
    struct KvRequest r;
    KV_START(r);
    KV_AH(r, KV_SERVICE_REMOVE_CONTROL);
    KV_DI(r, handle);
    kvRaise(&r);
}

void kvService33(int first) {
    struct KvRequest r;
    KV_START(r);
    KV_AH(r, KV_SERVICE_33);
    KV_DI(r, first);
    kvRaise(&r);
}

/* The second argument travels in CX, the field beside the first one's BX. */
void kvService34(int first, int second, int third) {
    struct KvRequest r;
    KV_START(r);
    KV_AH(r, KV_SERVICE_34);
    KV_BX(r, first);
    KV_CX(r, second);
    KV_DI(r, third);
    kvRaise(&r);
}

int kvWaitEvent(void) {
    struct KvRequest r;
    KV_START(r);
    KV_AH(r, KV_SERVICE_WAIT_EVENT);
    KV_BP_ZERO(r);
    kvRaise(&r);
    kvResult1 = (int)r.cx;
    kvResult2 = (int)r.dx;
    return (int)r.bx;
}
