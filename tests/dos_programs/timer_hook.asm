; Hooks the user tick (INT 1Ch), waits with HLT until it has counted five
; ticks, checks that the BIOS tick count at 0040:006C moved as many, puts
; the old vector back and exits with the count (5).
        org     100h
%include "kvis.inc"
start:
        xor     ax, ax
        mov     es, ax
        cli
        mov     ax, [es:1Ch*4]
        mov     [old], ax
        mov     ax, [es:1Ch*4+2]
        mov     [old+2], ax
        mov     word [es:1Ch*4], tick
        mov     [es:1Ch*4+2], cs
        mov     ax, 40h
        mov     ds, ax
        mov     bx, [6Ch]
        push    cs
        pop     ds
        mov     [first], bx
        sti
.wait:  hlt
        cmp     word [count], 5
        jb      .wait
        cli
        mov     ax, [old]
        mov     [es:1Ch*4], ax
        mov     ax, [old+2]
        mov     [es:1Ch*4+2], ax
        sti
        mov     ax, 40h
        mov     ds, ax
        mov     ax, [6Ch]
        push    cs
        pop     ds
        sub     ax, [first]
        cmp     ax, 5
        jne     .wrong
        mov     ax, 4C00h
        or      al, [count]
        int     21h
.wrong: exit    9
tick:   inc     word [cs:count]
        jmp     far [cs:old]            ; chain to the BIOS's handler
old:    dd      0
first:  dw      0
count:  dw      0
