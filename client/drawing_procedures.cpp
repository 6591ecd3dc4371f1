// Drawing primitives: pixel and line, and the services of the same family
// that answer into a caller's result record (0x0C, 0x0E). Plain words only:
// no texts, and BP is not set.
#include "client/kvis_client.h"
#include "client/request.h"

namespace kvis {

using detail::Request;
using namespace machine;

void kvPutPixel(std::int16_t x, std::int16_t y, std::int16_t colour, std::int16_t extra) {
    Request r;
    r.ah(KV_SERVICE_PUT_PIXEL).bx(x).cx(y).si(colour).es(extra);
    r.raise();
}

void kvService0C(std::int16_t first, std::int16_t second, ResultRecord record) {
    Request r;
    r.ah(KV_SERVICE_0C).bx(first).cx(second);
    const auto& answer = r.raise(kFieldSI | kFieldES);
    detail::writeSlot(record, 1, answer.si);
    detail::writeSlot(record, 2, answer.es);
}

void kvService0D(std::int16_t first, std::int16_t second, std::int16_t third, std::int16_t fourth) {
    Request r;
    r.ah(KV_SERVICE_0D).bx(first).cx(second).dx(third).di(fourth);
    r.raise();
}

void kvService0E(std::int16_t first, ResultRecord record) {
    Request r;
    r.ah(KV_SERVICE_0E).di(first);
    const auto& answer = r.raise(kFieldBX | kFieldCX | kFieldDX);
    detail::writeSlot(record, 1, answer.bx);
    detail::writeSlot(record, 2, answer.cx);
    detail::writeSlot(record, 3, answer.dx);
}

void kvLine(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t colour,
            std::int16_t extra) {
    Request r;
    r.ah(KV_SERVICE_LINE).bx(x1).cx(y1).dx(x2).di(y2).si(colour).es(extra);
    r.raise();
}

void kvService11(std::int16_t first, std::int16_t second, std::int16_t third, std::int16_t fourth,
                 std::int16_t fifth, std::int16_t sixth) {
    Request r;
    r.ah(KV_SERVICE_11).bx(first).cx(second).dx(third).di(fourth).si(fifth).es(sixth);
    r.raise();
}

}  // namespace kvis
