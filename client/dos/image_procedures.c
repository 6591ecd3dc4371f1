/* Images: icon, bitmap and background files that the driver reads itself
 * by the DOS path the program passes, and service 0x46. */
#include "client/dos/kvis_request.h"

int kvDrawIcon(int x, int y, const char* file, const char* label) {
    struct KvRequest r;
    KV_START(r);
    KV_AX(r, KV_FUNCTION_WORD(KV_SERVICE_DRAW_ICON, 0));
    KV_BX(r, x);
    KV_CX(r, y);
    KV_TEXT_ES_SI(r, file);
    KV_TEXT_DS_DI(r, label);
    KV_BP_ZERO(r);
    kvRaise(&r);
    return (int)r.bx;
}

int kvDrawBitmap(int x, int y, const char* file) {
    struct KvRequest r;
    KV_START(r);
    KV_AH(r, KV_SERVICE_DRAW_BITMAP);
    KV_BX(r, x);
    KV_CX(r, y);
    KV_TEXT_ES_SI(r, file);
    KV_BP_ZERO(r);
    kvRaise(&r);
    return (int)r.bx;
}

/* Unlike the two drawing requests, the background request leaves BP unset. */
int kvBackground(int colour, int extra, int subFunction, const char* file) {
    struct KvRequest r;
    KV_START(r);
    KV_AX(r, KV_FUNCTION_WORD(KV_SERVICE_BACKGROUND, subFunction));
    KV_DI(r, colour);
    KV_DX(r, extra);
    KV_TEXT_ES_SI(r, file);
    kvRaise(&r);
    return (int)r.bx;
}

void kvService46(void) {
    struct KvRequest r;
    KV_START(r);
    KV_AH(r, KV_SERVICE_46);
    kvRaise(&r);
}
