/* One call of every client procedure, with the selector and packing cases
 * that matter, for comparing the two editions of the client library: the
 * DOS program KVCALLS.COM makes these calls under a DOS with a recording
 * handler on interrupt 0x64, the test makes them through the compiled
 * library, and each request and answer must agree. Plain C, so that both
 * compilers read it.
 *
 * CLIENT_CALLS(CALL, VALUE) expands CALL(expression) for a procedure
 * without a value and VALUE(expression) for one with a value. The calls
 * use `clientText` (a text), `clientRecord` (a result record) and
 * `clientEditBuffer`, which each side defines. */
#ifndef CLIENT_CALLS_H
#define CLIENT_CALLS_H

#define CLIENT_CALLS(CALL, VALUE)                                        \
    CALL(kvSetMode(0, 0))                                                \
    CALL(kvSetMode(-1, 0x1FF))                                           \
    CALL(kvBox(0, 0, 640, 480, 0, -1, 1, 0))                             \
    CALL(kvBox(0, 0, 1, 1, 0, -1, 5, 1))                                 \
    CALL(kvBox(0, 0, 1, 1, 0, -1, 2, 2))                                 \
    CALL(kvBox(0, 0, 1, 1, 0, -1, 6, 0))                                 \
    CALL(kvBox(0, 0, 1, 1, 0, -1, -1, 1))                                \
    CALL(kvMouseOn(0))                                                   \
    CALL(kvMouseOff())                                                   \
    CALL(kvMouseMove(-1, -2, 7))                                         \
    CALL(kvPutPixel(10, 20, 15, -1))                                     \
    CALL(kvService0C(3, 4, clientRecord))                                \
    CALL(kvService0C(3, 4, 0))                                           \
    CALL(kvService0D(1, 2, 3, 4))                                        \
    CALL(kvService0E(7, clientRecord))                                   \
    CALL(kvLine(1, 5, 639, 5, 9, -1))                                    \
    CALL(kvService11(1, 2, 3, 4, 5, 6))                                  \
    VALUE(kvWindow(100, 50, 400, 455, "Select file"))                    \
    VALUE(kvWindow(0, 0, 1, 1, 0))                                       \
    VALUE(kvService15(1, 2, 3, 4, 1, "one", 1, "two"))                   \
    VALUE(kvService15(1, 2, 3, 4, 1, "one", -1, "two"))                  \
    VALUE(kvService15(1, 2, 0x1AB, 0x2CD, 2, clientText, 2, clientText)) \
    VALUE(kvButton(5, 6, 0x103, 0x1FF, -128, "x"))                       \
    VALUE(kvService17(1, 2, 3, "t"))                                     \
    VALUE(kvService18(1, 2, 256, 511, -1, "a", "b"))                     \
    VALUE(kvService19(1, 2, 3, 4, "t"))                                  \
    VALUE(kvEditBox(120, 140, 40, 25, 1, clientEditBuffer))              \
    VALUE(kvListBox(220, 160, 0, 10, 10, 23, 0, 0, 1, "SVGA..."))        \
    VALUE(kvListBox(1, 2, 0, 3, 4, 5, 1, 0, 0, "a,"))                    \
    VALUE(kvListBox(1, 2, 0, 3, 4, 5, 1, 1, 0, "a,"))                    \
    VALUE(kvListBox(1, 2, 0, 3, 4, 5, 2, -1, 2, "a,"))                   \
    VALUE(kvListBox(1, 2, 1, 3, 4, 5, 0, 0, 1, "a,"))                    \
    VALUE(kvListBox(1, 2, -1, 0x112, 0x1FF, 5, 0, 0, 0, clientText))     \
    VALUE(kvService1C(1, 2, 3, 4, 1, "t"))                               \
    VALUE(kvService1C(1, 2, 3, 4, 2, "t"))                               \
    VALUE(kvSlider(353, 120, 353, 364, 57, 1, 7))                        \
    VALUE(kvSlider(1, 2, 3, 4, 5, -1, 0))                                \
    VALUE(kvService1E(1, 2, 3, 4, 5, 6))                                 \
    VALUE(kvService1F(1, 2, 3, 4, "t"))                                  \
    CALL(kvService28("hello"))                                           \
    VALUE(kvText(124, 90, 12, 11, 0, 16, 0, 1, 1, "C:\\"))               \
    VALUE(kvText(0, 0, 0, 0, 0, 0, 0, 0, 0, "t"))                        \
    VALUE(kvText(0, 0, 0, 0, 31, 1, 0, 0, 15, "t"))                      \
    VALUE(kvText(0, 0, -1, 0x1AB, 0, 1, 0, 0x102, 0, clientText))        \
    CALL(kvRemoveControl(-1))                                            \
    CALL(kvService33(9))                                                 \
    CALL(kvService34(1, 2, 3))                                           \
    VALUE(kvWaitEvent())                                                 \
    VALUE(kvDrawIcon(30, 30, "icons\\A.ICO", "A"))                       \
    VALUE(kvDrawBitmap(1, 1, "images\\X.BMP"))                           \
    VALUE(kvBackground(3, -1, 1, clientText))                            \
    VALUE(kvBackground(3, -1, 0x100, "images\\flower16.bmp"))            \
    CALL(kvService46())

/* The recording handler's answer: words that differ from each other and
 * from every request, so a value taken from the wrong field shows. */
#define CLIENT_ANSWER_AX 0x0A11
#define CLIENT_ANSWER_BX 0x0B22
#define CLIENT_ANSWER_CX 0x0C33
#define CLIENT_ANSWER_DX 0x0D44
#define CLIENT_ANSWER_SI 0x5155
#define CLIENT_ANSWER_DI 0xD166
#define CLIENT_ANSWER_ES 0xE577

/* What a result record holds before each call. */
#define CLIENT_RECORD_FILL 0xEE
#define CLIENT_RECORD_SIZE 8

#endif
