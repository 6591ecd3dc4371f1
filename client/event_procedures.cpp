// Events and text: drawing a text, removing a control, waiting for the
// user, and the services of the same range (0x28, 0x33, 0x34).
#include "client/kvis_client.h"
#include "client/request.h"

namespace kvis {

using detail::Request;
using namespace machine;

void kvService28(const char* text) {
    Request r;
    r.ah(KV_SERVICE_28).textEsSi(text).bpZero();
    r.raise();
}

std::int16_t kvText(std::int16_t x, std::int16_t y, std::int16_t colour, std::int16_t background,
                    std::int16_t reserved, std::int16_t height, std::int16_t spacing,
                    std::int16_t strokesOnly, std::int16_t capitalTop, const char* text) {
    // Byte arithmetic wraps at 8 bits: height 1..16 travels as height - 1 in
    // the low nibble of DH, the 4-bit spacing and capitalTop in the high
    // nibbles of DH and DL; the colour is DI's low byte, the background its
    // high byte; strokesOnly is the sub-function in AL.
    const int dh = spacing * 16 + height - 1;
    const int dl = capitalTop * 16 + reserved;
    Request r;
    r.ax(detail::functionWord(KV_SERVICE_TEXT, strokesOnly)).bx(x).cx(y);
    r.dxWord(detail::packBytes(dh, dl)).diWord(detail::packBytes(background, colour));
    r.textEsSi(text).bpZero();
    return detail::asSigned(r.raise(kFieldBX).bx);
}

void kvRemoveControl(std::int16_t handle) {
    Request r;
    r.ah(KV_SERVICE_REMOVE_CONTROL).di(handle);
    r.raise();
}

void kvService33(std::int16_t first) {
    Request r;
    r.ah(KV_SERVICE_33).di(first);
    r.raise();
}

// The second argument travels in CX, the field beside the first one's BX.
void kvService34(std::int16_t first, std::int16_t second, std::int16_t third) {
    Request r;
    r.ah(KV_SERVICE_34).bx(first).cx(second).di(third);
    r.raise();
}

std::int16_t kvWaitEvent() {
    Request r;
    r.ah(KV_SERVICE_WAIT_EVENT).bpZero();
    const auto& answer = r.raise(kFieldBX | kFieldCX | kFieldDX);
    kvResult1 = detail::asSigned(answer.cx);
    kvResult2 = detail::asSigned(answer.dx);
    return detail::asSigned(answer.bx);
}

}  // namespace kvis
