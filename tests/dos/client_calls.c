/* KVCALLS.COM: makes every call of client_calls.h with a recording handler
 * on interrupt 0x64 and prints one line per call: the registers as the
 * handler found them, the texts at ES:SI and DS:DI, then what the
 * procedure gave back (its value, the shared result variables and the
 * result record's bytes).
 *
 *   AX BX CX DX SI DI ES DS BP "text at ES:SI" "text at DS:DI" | value status result1 result2 record */
#include <stdio.h>

#include "client/dos/kvis.h"
#include "tests/dos/client_calls.h"

/* AX, BX, CX, DX, SI, DI, ES, DS, BP as the handler found them. */
unsigned seen[9];

static char clientText[] = "";
static unsigned char clientRecord[CLIENT_RECORD_SIZE];
static char clientEditBuffer[1001];

static unsigned oldVectorOffset;
static unsigned oldVectorSegment;

void recordingHandler(void);
static int farByte(unsigned segment, unsigned offset);
static void setVector(unsigned segment, unsigned offset);
static void readVector(void);
/* The handler's offset in the code segment; also leaves it the data segment. */
static unsigned handlerOffset(void);
static unsigned codeSegment(void);

#asm
.text
; The program's data segment, kept in the code where the handler finds it
; whatever DS the caller had.
handlerDataSegment:
  .word 0

export _recordingHandler
_recordingHandler:
  push ds
  push bp
  seg cs
  mov ds,[handlerDataSegment]
  mov [_seen],ax
  mov [_seen+2],bx
  mov [_seen+4],cx
  mov [_seen+6],dx
  mov [_seen+8],si
  mov [_seen+10],di
  mov [_seen+12],es
  pop ax
  mov [_seen+16],ax
  pop ax
  push ax
  mov [_seen+14],ax
  mov ax,#$E577
  mov es,ax
  mov ax,#$0A11
  mov bx,#$0B22
  mov cx,#$0C33
  mov dx,#$0D44
  mov si,#$5155
  mov di,#$D166
  pop ds
  iret

_handlerOffset:
  mov ax,ds
  seg cs
  mov [handlerDataSegment],ax
  mov ax,#_recordingHandler
  ret

_codeSegment:
  mov ax,cs
  ret

_farByte:
  push bp
  mov bp,sp
  push es
  push bx
  mov es,[bp+4]
  mov bx,[bp+6]
  seg es
  mov al,[bx]
  xor ah,ah
  pop bx
  pop es
  pop bp
  ret

_setVector:
  push bp
  mov bp,sp
  push ds
  mov dx,[bp+6]
  mov ax,[bp+4]
  mov ds,ax
  mov ax,#$2564
  int #$21
  pop ds
  pop bp
  ret

_readVector:
  push es
  push bx
  mov ax,#$3564
  int #$21
  mov [_oldVectorOffset],bx
  mov [_oldVectorSegment],es
  pop bx
  pop es
  ret
#endasm

/* A text from another segment, as the trace shows it: at most 40 bytes,
 * characters outside 0x20 to 0x7E and the quote and backslash as \xHH. */
static void printText(unsigned segment, unsigned offset) {
    int i;
    putchar('"');
    for (i = 0; i < 40; ++i) {
        int c = farByte(segment, offset + (unsigned)i);
        if (c == 0) break;
        if (c < 0x20 || c > 0x7E || c == '"' || c == '\\')
            printf("\\x%02X", c);
        else
            putchar(c);
    }
    putchar('"');
}

static void report(int value) {
    int i;
    for (i = 0; i < 9; ++i) printf("%04X ", seen[i]);
    printText(seen[6], seen[4]);
    putchar(' ');
    printText(seen[7], seen[5]);
    printf(" | %04X %04X %04X %04X", (unsigned)value, (unsigned)kvStatus, (unsigned)kvResult1, (unsigned)kvResult2);
    for (i = 0; i < CLIENT_RECORD_SIZE; ++i) printf(" %02X", clientRecord[i]);
    printf("\n");
}

static void prepare(void) {
    int i;
    for (i = 0; i < 9; ++i) seen[i] = 0;
    for (i = 0; i < CLIENT_RECORD_SIZE; ++i) clientRecord[i] = CLIENT_RECORD_FILL;
}

#define RUN_CALL(expression) \
    prepare();               \
    expression;              \
    report(0);
#define RUN_VALUE(expression) \
    prepare();                \
    report(expression);

int main(void) {
    kvUseDataSegment(kvCurrentDataSegment());
    readVector();
    setVector(codeSegment(), handlerOffset());
    if (!kvDriverInstalled()) {
        printf("handler not installed\n");
        return 1;
    }
    CLIENT_CALLS(RUN_CALL, RUN_VALUE)
    setVector(oldVectorSegment, oldVectorOffset);
    return 0;
}
