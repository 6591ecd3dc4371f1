; Prints its command tail between brackets and exits with code 7.
        org     100h
%include "kvis.inc"
        mov     al, '['
        putc
        mov     si, 81h
        mov     cl, [80h]
        xor     ch, ch
        jcxz    .done
.next:  lodsb
        putc
        loop    .next
.done:  mov     al, ']'
        putc
        mov     al, 13
        putc
        mov     al, 10
        putc
        exit    7
