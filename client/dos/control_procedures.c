/* Controls: window, button, edit box, list box, slider, and the services of
 * the same family (0x15 to 0x1F). Every request here carries BP = 0 and the
 * procedure returns BX, the new control's handle for the five real controls. */
#include "client/dos/kvis_request.h"

/* A control request: function word and fields already filled. */
static int raiseForHandle(struct KvRequest* r) {
    /* The macro works on the record itself, not on a pointer, hence the dereference. It must come
       before kvRaise, which loads only the fields marked in the set mask. */
    KV_BP_ZERO(*r);
    kvRaise(r);
    /* After kvRaise this field holds the driver's answer, no longer the argument the procedure
       stored. The cast makes it signed: 0xFFFF comes back as -1 with 16-bit ints. */
    return (int)r->bx;
}

/* A selector matched by none of its values leaves the word at 0 (function
 * number 0); a flag of exactly 1 still adds its increment. */
static unsigned service15Word(int variant, int flag) {
    /* Variant 1 with flag 0 gives 0x1501, and flag 2 gives the same, since only 1 counts as set. */
    unsigned base = 0;
    if (variant == 0)
        base = 0x1500;
    else if (variant == 1)
        base = 0x1501;
    else if (variant == 2)
        base = 0x1502;
    return base + KV_FLAG_INCREMENT(flag, KV_SERVICE15_FLAG_INCREMENT);
}

/* The kind picks the base, the options may replace it, and wait is added last. */
static unsigned listBoxWord(int kind, int option1, int option3, int wait) {
    unsigned base = 0;
    if (kind == 0)
        base = KV_LIST_BOX_PLAIN;
    else if (kind == 1)
        base = KV_LIST_BOX_KIND1;
    /* Kind 1 and unknown kinds skip this block, so their options are ignored. */
    if (base == KV_LIST_BOX_PLAIN) {
        /* When both options are 1, option3 decides. */
        if (option3 == 1)
            base = KV_LIST_BOX_OPTION3;
        else if (option1 == 1)
            base = KV_LIST_BOX_OPTION1;
    }
    /* An unknown kind with wait 1 leaves just the increment, which is still sent. */
    return base + KV_FLAG_INCREMENT(wait, KV_LIST_BOX_WAIT_INCREMENT);
}

/* Services 0x1C and 0x1D: variant 0 or 1 picks sub-function 0 or 1. */
static unsigned twoVariantWord(int function, int variant) {
    /* Compares the full int before the macro cuts it to a byte: 257 gives 0 here, while
       KV_FUNCTION_WORD alone would turn it into sub-function 1. */
    if (variant == 0 || variant == 1) return KV_FUNCTION_WORD(function, variant);
    return 0;
}

int kvWindow(int x1, int y1, int x2, int y2, const char* title) {
    struct KvRequest r;
    /* Must come first: the record is an uninitialised local and every later macro ORs its bit into
       the set mask, so leftover bits would load garbage into registers. */
    KV_START(r);
    /* Marks AH only, so AL reaches the driver with whatever the register held. */
    KV_AH(r, KV_SERVICE_WINDOW);
    KV_BX(r, x1);
    KV_CX(r, y1);
    KV_DX(r, x2);
    KV_DI(r, y2);
    /* Takes the segment from kvDataSegment, which is 0 until the program has called
       kvUseDataSegment; that call has to precede any request with a text. */
    KV_TEXT_ES_SI(r, title);
    return raiseForHandle(&r);
}

int kvService15(int first, int second, int third, int fourth, int flag, const char* text1, int variant,
                const char* text2) {
    struct KvRequest r;
    KV_START(r);
    KV_AX(r, service15Word(variant, flag));
    KV_BX(r, first);
    KV_CX(r, second);
    /* third 2 and fourth 5 travel as 0x0205; a fourth of -1 keeps its low byte, 0xFF, and does not
       disturb the high byte. */
    KV_DX(r, KV_PACK_BYTES(third, fourth));
    /* This uses up DI, so the service has no room for a number there. */
    KV_TEXT_DS_DI(r, text1);
    KV_TEXT_ES_SI(r, text2);
    return raiseForHandle(&r);
}

int kvButton(int x, int y, int subFunction, int fourth, int fifth, const char* caption) {
    struct KvRequest r;
    KV_START(r);
    /* Only the low byte of subFunction survives: 258 is sent as 2. */
    KV_AX(r, KV_FUNCTION_WORD(KV_SERVICE_BUTTON, subFunction));
    KV_BX(r, x);
    KV_CX(r, y);
    KV_DX(r, KV_PACK_BYTES(fourth, fifth));
    KV_TEXT_ES_SI(r, caption);
    return raiseForHandle(&r);
}

int kvService17(int first, int second, int third, const char* text) {
    struct KvRequest r;
    KV_START(r);
    KV_AX(r, KV_FUNCTION_WORD(KV_SERVICE_17, 0));
    KV_BX(r, first);
    KV_CX(r, second);
    KV_DX(r, third);
    KV_TEXT_ES_SI(r, text);
    return raiseForHandle(&r);
}

/* Here text1 is the ES:SI text and text2 the DS:DI one, the opposite of kvService15. */
int kvService18(int first, int second, int third, int fourth, int subFunction, const char* text1,
                const char* text2) {
    struct KvRequest r;
    KV_START(r);
    KV_AX(r, KV_FUNCTION_WORD(KV_SERVICE_18, subFunction));
    KV_BX(r, first);
    KV_CX(r, second);
    KV_DX(r, KV_PACK_BYTES(third, fourth));
    KV_TEXT_ES_SI(r, text1);
    KV_TEXT_DS_DI(r, text2);
    return raiseForHandle(&r);
}

/* DI is not needed for a second text, so fourth goes there as a full word. */
int kvService19(int first, int second, int third, int fourth, const char* text) {
    struct KvRequest r;
    KV_START(r);
    KV_AX(r, KV_FUNCTION_WORD(KV_SERVICE_19, 0));
    KV_BX(r, first);
    KV_CX(r, second);
    KV_DX(r, third);
    KV_DI(r, fourth);
    KV_TEXT_ES_SI(r, text);
    return raiseForHandle(&r);
}

/* A box of 20 columns and 3 lines needs a buffer of 61 bytes, the NUL included. A local array of a
   function that returns while the box exists would not do. */
int kvEditBox(int x, int y, int columns, int lines, int subFunction, char* buffer) {
    struct KvRequest r;
    KV_START(r);
    KV_AX(r, KV_FUNCTION_WORD(KV_SERVICE_EDIT_BOX, subFunction));
    KV_BX(r, x);
    KV_CX(r, y);
    KV_DX(r, columns);
    KV_DI(r, lines);
    /* Only the address is sent, so the driver works on the caller's own memory. */
    KV_TEXT_ES_SI(r, buffer);
    return raiseForHandle(&r);
}

int kvListBox(int x, int y, int kind, int rowsHigh, int rowsLow, int rowWidth, int option1, int option3,
              int wait, const char* text) {
    struct KvRequest r;
    KV_START(r);
    KV_AX(r, listBoxWord(kind, option1, option3, wait));
    KV_BX(r, x);
    KV_CX(r, y);
    KV_DX(r, KV_PACK_BYTES(rowsHigh, rowsLow));
    KV_DI(r, rowWidth);
    KV_TEXT_ES_SI(r, text);
    /* Set here because kvRaise is called directly, so that CX and DX can be read beside BX. */
    KV_BP_ZERO(r);
    kvRaise(&r);
    /* Every variant writes both result variables, also those that return
     * at once: the caller of a modal list box reads the chosen row there. */
    kvResult1 = (int)r.cx;
    /* The record's dx held the packed row bytes before the raise and holds the driver's answer
       now. */
    kvResult2 = (int)r.dx;
    return (int)r.bx;
}

int kvService1C(int first, int second, int third, int fourth, int variant, const char* text) {
    struct KvRequest r;
    KV_START(r);
    /* A variant other than 0 or 1 makes AX 0; the request is raised all the same. */
    KV_AX(r, twoVariantWord(KV_SERVICE_1C, variant));
    KV_BX(r, first);
    KV_CX(r, second);
    KV_DX(r, third);
    KV_DI(r, fourth);
    KV_TEXT_ES_SI(r, text);
    return raiseForHandle(&r);
}

int kvSlider(int x1, int y1, int x2, int y2, int position, int variant, int slider) {
    struct KvRequest r;
    KV_START(r);
    KV_AX(r, twoVariantWord(KV_SERVICE_SLIDER, variant));
    KV_BX(r, x1);
    KV_CX(r, y1);
    KV_DX(r, x2);
    KV_DI(r, y2);
    /* ES carries a plain number here, not a segment, which is possible because no text is sent. */
    KV_ES(r, position);
    KV_SI(r, slider);
    return raiseForHandle(&r);
}

/* Uses every general field but BP for its own values; raiseForHandle then adds BP. */
int kvService1E(int first, int second, int third, int fourth, int fifth, int sixth) {
    struct KvRequest r;
    KV_START(r);
    KV_AX(r, KV_FUNCTION_WORD(KV_SERVICE_1E, 0));
    KV_BX(r, first);
    KV_CX(r, second);
    KV_DX(r, third);
    KV_DI(r, fourth);
    KV_ES(r, fifth);
    KV_SI(r, sixth);
    return raiseForHandle(&r);
}

int kvService1F(int first, int second, int third, int fourth, const char* text) {
    struct KvRequest r;
    KV_START(r);
    /* AH alone is named, so AL is not defined by this request, unlike in kvService1E. */
    KV_AH(r, KV_SERVICE_1F);
    KV_BX(r, first);
    KV_CX(r, second);
    KV_DX(r, third);
    KV_DI(r, fourth);
    KV_TEXT_ES_SI(r, text);
    return raiseForHandle(&r);
}
