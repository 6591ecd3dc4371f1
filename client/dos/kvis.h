/* kvis.h: a DOS program's way to the resident K_VIS driver.
 *
 * The client library for 16-bit DOS programs (small model, one data
 * segment; built with bcc -Md as .COM programs). One procedure per driver
 * service: each fills exactly the request fields its service names, raises
 * interrupt 0x64 and hands the answer back as its value, in the shared
 * result variables, or in a caller's result record. Fields a service does
 * not name keep what the registers held. Texts travel as the program's data
 * segment and their offset, in ES:SI (and DS:DI for a second text).
 *
 * Contract: the library never looks for the driver; a program checks the
 * vector of interrupt 0x64 first (kvDriverInstalled). Selector arguments
 * pick a sub-function by exact comparison, flags count only when exactly 1,
 * and a selector outside its table sends function number 0. Byte arguments
 * keep their low byte. A null text is sent as the empty text. Only kvSetMode
 * writes kvStatus; kvSetMode, kvListBox and kvWaitEvent write kvResult1 and
 * kvResult2 on every call; no other procedure touches them.
 *
 * Every number is a signed 16-bit int, as the compiler's int is. */
#ifndef KVIS_H
#define KVIS_H

/* bcc knows no const: there the qualifier reads as nothing, and texts the
 * driver only reads are declared const for the compilers that check it. */
#if defined(__BCC__) && !defined(const)
#define const
#endif

/* Shared result variables, 0 at program start. */
extern int kvStatus;  /* AX of the last kvSetMode */
extern int kvResult1; /* CX of the last kvSetMode, kvListBox or kvWaitEvent */
extern int kvResult2; /* DX of the same calls */

/* The segment that every text address carries; kvUseDataSegment(
 * kvCurrentDataSegment()) at start names the program's own. */
void kvUseDataSegment(unsigned segment);
unsigned kvDataSegment(void);
unsigned kvCurrentDataSegment(void);

/* 1 when a handler is installed on interrupt 0x64 (its vector is not
 * 0000:0000), else 0. */
int kvDriverInstalled(void);

/* A caller's result record: one leading byte, then 16-bit little-endian
 * slots at byte offsets 1, 3 and 5. Only the slots a service fills are
 * written. A null record receives nothing. */
typedef unsigned char* KvResultRecord;

/* ---- 0x0A, 0x10 and the pointer */
void kvSetMode(int mode, int subFunction);
void kvBox(int x1, int y1, int x2, int y2, int colour, int extra, int style, int flag);
void kvMouseOn(int option);
void kvMouseOff(void);
void kvMouseMove(int x, int y, int option);

/* ---- drawing */
void kvPutPixel(int x, int y, int colour, int extra);
void kvService0C(int first, int second, KvResultRecord record);
void kvService0D(int first, int second, int third, int fourth);
void kvService0E(int first, KvResultRecord record);
void kvLine(int x1, int y1, int x2, int y2, int colour, int extra);
void kvService11(int first, int second, int third, int fourth, int fifth, int sixth);

/* ---- controls (each returns the control's handle, or the driver's BX) */
int kvWindow(int x1, int y1, int x2, int y2, const char* title);
int kvService15(int first, int second, int third, int fourth, int flag, const char* text1, int variant,
                const char* text2);
int kvButton(int x, int y, int subFunction, int fourth, int fifth, const char* caption);
int kvService17(int first, int second, int third, const char* text);
int kvService18(int first, int second, int third, int fourth, int subFunction, const char* text1,
                const char* text2);
int kvService19(int first, int second, int third, int fourth, const char* text);
/* The buffer holds columns x lines characters and the NUL, and stays in
 * place while the edit box exists: the driver writes the user's text there. */
int kvEditBox(int x, int y, int columns, int lines, int subFunction, char* buffer);
/* With wait 1 returns after the user's choice, the row (from 1) in kvResult1. */
int kvListBox(int x, int y, int kind, int rowsHigh, int rowsLow, int rowWidth, int option1, int option3,
              int wait, const char* text);
int kvService1C(int first, int second, int third, int fourth, int variant, const char* text);
/* Creates a slider, or moves the knob of the existing slider `slider`. */
int kvSlider(int x1, int y1, int x2, int y2, int position, int variant, int slider);
int kvService1E(int first, int second, int third, int fourth, int fifth, int sixth);
int kvService1F(int first, int second, int third, int fourth, const char* text);

/* ---- events and text */
void kvService28(const char* text);
int kvText(int x, int y, int diLow, int diHigh, int dlLow, int height, int dhHigh, int subFunction,
           int dlHigh, const char* text);
void kvRemoveControl(int handle);
void kvService33(int first);
void kvService34(int first, int second, int third);
/* The used control's handle; kvResult1 (list box: row from 1; slider: 3 a
 * page back, else forward) and kvResult2. */
int kvWaitEvent(void);

/* ---- images */
int kvDrawIcon(int x, int y, const char* file, const char* label);
int kvDrawBitmap(int x, int y, const char* file);
int kvBackground(int colour, int extra, int subFunction, const char* file);
void kvService46(void);

#endif
