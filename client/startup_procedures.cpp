// The procedures that start-up needs first: mode switch, box, pointer; and
// the library's shared state (result variables and the data segment).
#include <cstdio>
#include <cstdlib>

#include "client/kvis_client.h"
#include "client/request.h"

namespace kvis {

std::int16_t kvStatus = 0;
std::int16_t kvResult1 = 0;
std::int16_t kvResult2 = 0;

namespace {
std::uint16_t dataSegment = 0;
// Holds the address only, so the machine handed over must outlive every request raised on it.
machine::Machine* programMachine = nullptr;

[[noreturn, gnu::noinline, gnu::cold]] void usedBeforeStart() {
    std::fputs("kvis: the client library was used before the program's start handed it a machine\n", stderr);
    std::abort();
}
}  // namespace

void kvUseMachine(machine::Machine& machine) {
    programMachine = &machine;
}
machine::Machine& kvMachine() {
    if (programMachine == nullptr) usedBeforeStart();
    return *programMachine;
}

void kvUseDataSegment(std::uint16_t segment) {
    // Text setters read this value while a request is being filled, so a later change reaches only
    // requests filled afterwards. Until the first call, texts carry segment 0.
    dataSegment = segment;
}
std::uint16_t kvDataSegment() {
    return dataSegment;
}

using detail::Request;
using namespace machine;

void kvSetMode(std::int16_t mode, std::int16_t subFunction) {
    Request r;
    r.ax(detail::functionWord(KV_SERVICE_SET_MODE, subFunction)).bx(mode);
    // The answer is a reference into r itself, whose fields held the request before the call, so
    // the values are copied out before r goes away.
    const auto& answer = r.raise(kFieldAX | kFieldCX | kFieldDX);
    kvStatus = detail::asSigned(answer.ax);
    kvResult1 = detail::asSigned(answer.cx);
    kvResult2 = detail::asSigned(answer.dx);
}

namespace {
// The box's function word: 0x1000 + style for styles 0 to 5, else 0; a flag
// of exactly 1 adds 0x0A either way.
std::uint16_t boxFunctionWord(std::int16_t style, std::int16_t flag) {
    std::uint16_t base = 0;
    if (style >= 0 && style <= 5) base = static_cast<std::uint16_t>(KV_BOX_BASE + style);
    // Style 1 with flag 1 gives 0x1000 + 1 + 0x0A = 0x100B; style 7 with flag 1 gives just 0x000A.
    return static_cast<std::uint16_t>(base + detail::flagIncrement(flag, KV_BOX_FLAG_INCREMENT));
}
}  // namespace

void kvBox(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t colour,
           std::int16_t extra, std::int16_t style, std::int16_t flag) {
    Request r;
    // The second corner is split over DX and DI. ES carries the plain word extra here, not a
    // segment, so kvDataSegment plays no part.
    r.ax(boxFunctionWord(style, flag)).bx(x1).cx(y1).dx(x2).di(y2).si(colour).es(extra);
    r.raise();
}

void kvMouseOn(std::int16_t option) {
    Request r;
    r.ah(KV_SERVICE_MOUSE_ON).dx(option);
    r.raise();
}

void kvMouseOff() {
    Request r;
    r.ah(KV_SERVICE_MOUSE_OFF);
    r.raise();
}

void kvMouseMove(std::int16_t x, std::int16_t y, std::int16_t option) {
    Request r;
    r.ah(KV_SERVICE_MOUSE_MOVE).bx(x).cx(y).dx(option);
    r.raise();
}

}  // namespace kvis
