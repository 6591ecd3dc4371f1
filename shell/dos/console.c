/* The programs' text console, cursor bookkeeping, tick delay, keyboard
 * poll and random numbers, on DOS and BIOS services only. */
#include <string.h>

#include "shell/dos/pc_calls.h"
#include "shell/dos/shell.h"

int conColumn = 1;
int conRow = 1;
unsigned conAttribute = 7;
unsigned conForeground = 7;
unsigned conBackground = 0;

#define COLOUR_TEXT_SEGMENT 0xB800
#define MONO_TEXT_SEGMENT 0xB000

static int videoMode(void) {
    struct PcRegisters r;
    pcClear(&r);
    r.ax = 0x0F00;
    pcInterrupt(PC_VIDEO, &r);
    return (int)(r.ax & 0xFF);
}

static void setCursor(int row, int column) {
    struct PcRegisters r;
    pcClear(&r);
    r.ax = 0x0200;
    r.dx = (((unsigned)row & 0xFF) << 8) | ((unsigned)column & 0xFF);
    pcInterrupt(PC_VIDEO, &r);
}

static void scrollUp(unsigned attribute, int bottom) {
    struct PcRegisters r;
    pcClear(&r);
    r.ax = 0x0600;
    r.bx = (attribute & 0xFF) << 8;
    r.cx = 0;
    r.dx = ((unsigned)bottom << 8) | 79;
    pcInterrupt(PC_VIDEO, &r);
}

static void writeCharacter(int character, unsigned attribute) {
    struct PcRegisters r;
    pcClear(&r);
    r.ax = 0x0900 | ((unsigned)character & 0xFF);
    r.bx = attribute & 0xFF;
    r.cx = 1;
    pcInterrupt(PC_VIDEO, &r);
}

void conReadCursor(void) {
    struct PcRegisters r;
    pcClear(&r);
    r.ax = 0x0300;
    pcInterrupt(PC_VIDEO, &r);
    conColumn = (int)(r.dx & 0xFF) + 1;
    conRow = (int)(r.dx >> 8) + 1;
}

void conPlaceCursor(void) {
    setCursor(conRow - 1, conColumn - 1);
}

void conClear(void) {
    int mode;
    conColumn = 1;
    conRow = 1;
    mode = videoMode();
    /* Read as a signed byte: 0 to 3 and 128 to 255 are the text case. */
    if (mode <= 3 || mode >= 128) {
        scrollUp(conAttribute, 24);
        setCursor(0, 0);
    } else {
        scrollUp(conBackground, 43);
    }
}

void conPrint(const char* text) {
    unsigned length = strlen(text);
    unsigned i;
    unsigned segment;
    int column;
    unsigned startCell;
    if (length == 0) return;
    column = conColumn < 1 ? 1 : conColumn;
    startCell = (unsigned)((conRow - 1) * 80 + (column - 1));
    segment = videoMode() == 7 ? MONO_TEXT_SEGMENT : COLOUR_TEXT_SEGMENT;
    for (i = 0; i < length; ++i) {
        unsigned offset = (startCell + i) * 2;
        pcWriteFar(segment, offset, (unsigned char)text[i]);
        pcWriteFar(segment, offset + 1, (int)(conAttribute & 0xFF));
    }
    conColumn = conColumn + (int)length;
}

void conPrintGraphic(const char* text) {
    unsigned length = strlen(text);
    unsigned xorColour = ((conForeground ^ conBackground) + 0x80) & 0xFF;
    unsigned i;
    for (i = 0; i < length; ++i) {
        int c = (unsigned char)text[i];
        setCursor(conRow - 1, conColumn - 1);
        writeCharacter(c, 0);
        writeCharacter(c, xorColour);
        conColumn = conColumn + 1;
    }
}

static char newLineText[] = "\r\n$";

void conNewLine(void) {
    conColumn = 1;
    conRow = conRow + 1;
    if (conRow == 26) conRow = 25;
    dosDisplayString(newLineText);
    setCursor(conRow - 1, 0);
}

#define TICKS_PER_DAY 0x1800B0L

void waitTicks(int count, int multiplier) {
    /* At least n ticks must pass, counted across midnight, where the BIOS
     * count starts again from 0; a tick missed while the machine was busy
     * only ends the wait, never stretches it. */
    unsigned long n = (unsigned long)((unsigned)(count & 0xFF) * (unsigned)(multiplier & 0xFF));
    unsigned long start;
    if (n == 0) return;
    start = biosTicks();
    for (;;) {
        unsigned long now = biosTicks();
        unsigned long elapsed = now >= start ? now - start : now + TICKS_PER_DAY - start;
        if (elapsed >= n) return;
    }
}

int keyPressed(void) {
    return pcKeyWaiting() != 0 ? -1 : 0;
}

static unsigned randomA = 0x350B;
static unsigned randomB = 0x6068;
static unsigned randomC = 0x7AB7;

int randomUpTo(int limit) {
    /* The steps of the generator, arranged for a 16-bit compiler: B + C is
     * taken once, and the new T's high byte falls off the shift. */
    register unsigned t;
    register unsigned bc;
    unsigned a, x;
    int r;
    t = pcTickLow();
    /* Each byte of the tick word moves on by a byte of the state, apart. */
    t = ((((t >> 8) + randomC) & 0xFF) << 8) | ((t + (randomA >> 8)) & 0xFF);
    bc = randomB + randomC;
    a = randomA + bc + t;
    randomB = a + bc + t;
    x = randomB << 1;
    t += x;
    randomC = x + bc + 1 + t;
    randomA = a;
    r = (int)((t << 8) | (randomC & 0xFF));
    if (r < 0) r = ~r;
    /* A limit below 1 would never end the subtraction of the limit. */
    if (limit < 1) return 0;
    /* Subtracting the limit until r is at most the limit, in one step. */
    if (r > limit) r = (r - 1) % limit + 1;
    return r;
}
