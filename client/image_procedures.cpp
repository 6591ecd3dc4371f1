// Images: icon, bitmap and background files that the driver reads itself
// by the DOS path the program passes, and service 0x46.
#include "client/kvis_client.h"
#include "client/request.h"

namespace kvis {

using detail::Request;
using namespace machine;

std::int16_t kvDrawIcon(std::int16_t x, std::int16_t y, const char* file, const char* label) {
    Request r;
    r.ax(detail::functionWord(KV_SERVICE_DRAW_ICON, 0)).bx(x).cx(y).textEsSi(file).textDsDi(label).bpZero();
    return detail::asSigned(r.raise(kFieldBX).bx);
}

std::int16_t kvDrawBitmap(std::int16_t x, std::int16_t y, const char* file) {
    Request r;
    r.ah(KV_SERVICE_DRAW_BITMAP).bx(x).cx(y).textEsSi(file).bpZero();
    return detail::asSigned(r.raise(kFieldBX).bx);
}

// Unlike the two drawing requests, the background request leaves BP unset.
std::int16_t kvBackground(std::int16_t colour, std::int16_t extra, std::int16_t subFunction,
                          const char* file) {
    Request r;
    r.ax(detail::functionWord(KV_SERVICE_BACKGROUND, subFunction)).di(colour).dx(extra).textEsSi(file);
    return detail::asSigned(r.raise(kFieldBX).bx);
}

void kvService46() {
    Request r;
    r.ah(KV_SERVICE_46);
    r.raise();
}

}  // namespace kvis
