; An MZ .EXE written by hand: the header's relocation gives the code its
; data segment, the stack is where the header puts it, DS is the PSP at the
; start. Shows its command tail and a text from its data segment, ends with 3.
        org     0
%include "kvis.inc"

header: db      "MZ"
        dw      (file_end - header) % 512           ; bytes in the last page
        dw      (file_end - header + 511) / 512     ; pages
        dw      1                                   ; relocations
        dw      (module - header) / 16              ; header paragraphs
        dw      (stack_end - stack) / 16            ; minimum allocation: the stack
        dw      0FFFFh                              ; maximum allocation
        dw      (stack - module) / 16               ; SS
        dw      stack_end - stack                   ; SP
        dw      0                                   ; checksum
        dw      start - module                      ; IP
        dw      0                                   ; CS
        dw      relocations - header
        dw      0                                   ; overlay
relocations:
        dw      data_segment + 1 - module, 0        ; the immediate of "mov ax, data"
        align   16, db 0

module:
start:  mov     si, 81h                             ; DS is the PSP: its tail
        mov     cl, [80h]
        xor     ch, ch
        mov     ah, 02h
        mov     dl, '['
        int     21h
        jcxz    .shown
.tail:  lodsb
        mov     dl, al
        int     21h
        loop    .tail
.shown: mov     dl, ']'
        int     21h
        mov     dl, ' '
        int     21h
data_segment:
        mov     ax, (data - module) / 16            ; relocated by DOS
        mov     ds, ax
        mov     ax, ss                              ; the stack lies above the data
        cmp     ax, (stack - module) / 16
        jbe     .wrong
        push    word 4242h
        pop     bx
        cmp     bx, 4242h
        jne     .wrong
        mov     dx, text - data
        mov     ah, 09h
        int     21h
        exit    3
.wrong: exit    1

        align   16, db 0
data:
text:   db      "data found", 13, 10, "$"
        align   16, db 0
file_end:
stack:                                              ; beyond the file: the minimum allocation
stack_end       equ stack + 100h
