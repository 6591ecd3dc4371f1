// Controls: window, button, edit box, list box, slider, and the services of
// the same family (0x15 to 0x1F). Every request here carries BP = 0 and the
// procedure returns BX, the new control's handle for the five real controls.
#include "client/kvis_client.h"
#include "client/request.h"

namespace kvis {

using detail::Request;
using namespace machine;

namespace {

// A control request: function word already chosen, BP = 0.
std::int16_t raiseForHandle(Request& r) {
    // Zeroing BP in this shared last step means the procedures that end here never set it
    // themselves. kvListBox reads more than BX back and does not end here, so it must zero BP on
    // its own.
    r.bpZero();
    // The mask names BX alone, as the one register the caller gets back; a procedure that needs CX
    // or DX too has to raise the request itself.
    return detail::asSigned(r.raise(kFieldBX).bx);
}

// Function words computed from a selector. A selector matched by none of
// its values leaves the word at 0 (function number 0); a flag of exactly 1
// still adds its increment.
std::uint16_t service15Word(std::int16_t variant, std::int16_t flag) {
    // Variant 2 with flag 0 gives 0x1502. Variant 3 with flag 0 gives 0, and the request is still
    // raised with that word.
    std::uint16_t base = 0;
    if (variant == 0)
        base = 0x1500;
    else if (variant == 1)
        base = 0x1501;
    else if (variant == 2)
        base = 0x1502;
    return static_cast<std::uint16_t>(base + detail::flagIncrement(flag, KV_SERVICE15_FLAG_INCREMENT));
}

// Builds the word in three steps whose order matters: the kind picks a base, the options may
// replace a plain base, and the wait increment is added last to whatever base resulted.
std::uint16_t listBoxWord(std::int16_t kind, std::int16_t option1, std::int16_t option3, std::int16_t wait) {
    std::uint16_t base = 0;
    if (kind == 0)
        base = KV_LIST_BOX_PLAIN;
    else if (kind == 1)
        base = KV_LIST_BOX_KIND1;
    // The options refine the plain box only. With kind 1, or a kind outside the table, option1 and
    // option3 have no effect on the word.
    if (base == KV_LIST_BOX_PLAIN) {
        // option3 is tested first and wins when both options are 1; the two never combine.
        if (option3 == 1)
            base = KV_LIST_BOX_OPTION3;
        else if (option1 == 1)
            base = KV_LIST_BOX_OPTION1;
    }
    // Added after the options have replaced the base, so a waiting variant exists for each base; a
    // kind outside the table with wait 1 sends the bare increment.
    return static_cast<std::uint16_t>(base + detail::flagIncrement(wait, KV_LIST_BOX_WAIT_INCREMENT));
}

// Services 0x1C and 0x1D: variant 0 or 1 picks sub-function 0 or 1.
std::uint16_t twoVariantWord(std::uint8_t function, std::int16_t variant) {
    // The whole 16-bit variant is compared before it is packed, so 256 is refused although its low
    // byte is 0.
    if (variant == 0 || variant == 1) return detail::functionWord(function, variant);
    return 0;
}

}  // namespace

// Sets the function number through AH alone, so no sub-function is chosen here. The second corner
// goes to DX and DI, which leaves ES:SI for the title.
std::int16_t kvWindow(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, const char* title) {
    Request r;
    r.ah(KV_SERVICE_WINDOW).bx(x1).cx(y1).dx(x2).di(y2).textEsSi(title);
    return raiseForHandle(r);
}

// The variant and the flag travel only inside the function word. text1 goes to DS:DI and text2 to
// ES:SI, the reverse of kvService18, so the two argument orders must not be copied from one to the
// other.
std::int16_t kvService15(std::int16_t first, std::int16_t second, std::int16_t third, std::int16_t fourth,
                         std::int16_t flag, const char* text1, std::int16_t variant, const char* text2) {
    Request r;
    r.ax(service15Word(variant, flag)).bx(first).cx(second).dxWord(detail::packBytes(third, fourth));
    r.textDsDi(text1).textEsSi(text2);
    return raiseForHandle(r);
}

// The sub-function goes into the word without a table check, unlike the variants of kvService15.
// DX carries two byte arguments, reservedDh above reservedDl.
std::int16_t kvButton(std::int16_t x, std::int16_t y, std::int16_t subFunction, std::int16_t reservedDh,
                      std::int16_t reservedDl, const char* caption) {
    Request r;
    r.ax(detail::functionWord(KV_SERVICE_BUTTON, subFunction)).bx(x).cx(y);
    r.dxWord(detail::packBytes(reservedDh, reservedDl)).textEsSi(caption);
    return raiseForHandle(r);
}

// Sub-function 0 is fixed here, and loading AX as a whole gives AL a known value.
std::int16_t kvService17(std::int16_t first, std::int16_t second, std::int16_t third, const char* text) {
    Request r;
    r.ax(detail::functionWord(KV_SERVICE_17, 0)).bx(first).cx(second).dx(third).textEsSi(text);
    return raiseForHandle(r);
}

// Needs both text addresses. The second one occupies DI, so the third and fourth numbers share DX
// as bytes instead of taking a register each.
std::int16_t kvService18(std::int16_t first, std::int16_t second, std::int16_t third, std::int16_t fourth,
                         std::int16_t subFunction, const char* text1, const char* text2) {
    Request r;
    r.ax(detail::functionWord(KV_SERVICE_18, subFunction)).bx(first).cx(second);
    r.dxWord(detail::packBytes(third, fourth)).textEsSi(text1).textDsDi(text2);
    return raiseForHandle(r);
}

// With a single text DI is free, so the fourth number travels there as a full word and not as half
// of DX.
std::int16_t kvService19(std::int16_t first, std::int16_t second, std::int16_t third, std::int16_t fourth,
                         const char* text) {
    Request r;
    r.ax(detail::functionWord(KV_SERVICE_19, 0)).bx(first).cx(second).dx(third).di(fourth).textEsSi(text);
    return raiseForHandle(r);
}

// The buffer is not const and goes through bufferEsSi, not textEsSi, because the driver writes the
// user's text into it. It has to outlive this call, for as long as the edit box exists.
std::int16_t kvEditBox(std::int16_t x, std::int16_t y, std::int16_t columns, std::int16_t lines,
                       std::int16_t subFunction, char* buffer) {
    Request r;
    r.ax(detail::functionWord(KV_SERVICE_EDIT_BOX, subFunction)).bx(x).cx(y).dx(columns).di(lines);
    r.bufferEsSi(buffer);
    return raiseForHandle(r);
}

std::int16_t kvListBox(std::int16_t x, std::int16_t y, std::int16_t kind, std::int16_t rowsHigh,
                       std::int16_t rowsLow, std::int16_t rowWidth, std::int16_t option1,
                       std::int16_t option3, std::int16_t wait, const char* text) {
    Request r;
    r.ax(listBoxWord(kind, option1, option3, wait)).bx(x).cx(y);
    // BP is zeroed here because this procedure raises the request directly, without
    // raiseForHandle.
    r.dxWord(detail::packBytes(rowsHigh, rowsLow)).di(rowWidth).textEsSi(text).bpZero();
    // Every variant writes both result variables, also those that return at
    // once: the caller of a modal list box reads the chosen row from them.
    const auto& answer = r.raise(kFieldBX | kFieldCX | kFieldDX);
    // The next list box overwrites both variables, so a caller that needs the chosen row must copy
    // it first.
    kvResult1 = detail::asSigned(answer.cx);
    kvResult2 = detail::asSigned(answer.dx);
    return detail::asSigned(answer.bx);
}

std::int16_t kvService1C(std::int16_t first, std::int16_t second, std::int16_t third, std::int16_t fourth,
                         std::int16_t variant, const char* text) {
    Request r;
    r.ax(twoVariantWord(KV_SERVICE_1C, variant)).bx(first).cx(second).dx(third).di(fourth).textEsSi(text);
    return raiseForHandle(r);
}

// No text is sent, which frees ES for the knob position and SI for the handle of an existing
// slider.
std::int16_t kvSlider(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                      std::int16_t position, std::int16_t variant, std::int16_t slider) {
    Request r;
    r.ax(twoVariantWord(KV_SERVICE_SLIDER, variant)).bx(x1).cx(y1).dx(x2).di(y2).es(position).si(slider);
    return raiseForHandle(r);
}

// Six plain words fill BX, CX, DX, DI, ES and SI; this works only because the service takes no
// text, whose address would need ES:SI.
std::int16_t kvService1E(std::int16_t first, std::int16_t second, std::int16_t third, std::int16_t fourth,
                         std::int16_t fifth, std::int16_t sixth) {
    Request r;
    r.ax(detail::functionWord(KV_SERVICE_1E, 0))
        .bx(first)
        .cx(second)
        .dx(third)
        .di(fourth)
        .es(fifth)
        .si(sixth);
    return raiseForHandle(r);
}

// Unlike kvService1E it sets AH only and leaves AL out of the request.
std::int16_t kvService1F(std::int16_t first, std::int16_t second, std::int16_t third, std::int16_t fourth,
                         const char* text) {
    Request r;
    r.ah(KV_SERVICE_1F).bx(first).cx(second).dx(third).di(fourth).textEsSi(text);
    return raiseForHandle(r);
}

}  // namespace kvis
