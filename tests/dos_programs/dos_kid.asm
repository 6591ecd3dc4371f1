; Run by DOS_EXEC.COM: shows its command tail in brackets and its own path
; from after its environment, then ends with code 42.
        org     100h
%include "kvis.inc"

        mov     ah, 02h
        mov     dl, '['
        int     21h
        mov     si, 81h
        mov     cl, [80h]
        xor     ch, ch
        jcxz    .tail_shown
.tail:  lodsb
        mov     dl, al
        int     21h
        loop    .tail
.tail_shown:
        mov     dl, ']'
        int     21h
        call    newline
        mov     es, [2Ch]           ; the environment: skip to its empty string
        xor     di, di
.skip:  cmp     byte [es:di], 0
        je      .ended
.rest:  inc     di
        cmp     byte [es:di - 1], 0
        jne     .rest
        jmp     .skip
.ended: cmp     word [es:di + 1], 1 ; then the word 1 and the program's path
        jne     .no_path
        lea     si, [di + 3]
        mov     ah, 02h
.path:  mov     dl, [es:si]
        test    dl, dl
        jz      .path_shown
        int     21h
        inc     si
        jmp     .path
.path_shown:
        call    newline
        exit    42
.no_path:
        exit    1

newline:
        mov     ah, 02h
        mov     dl, 13
        int     21h
        mov     dl, 10
        int     21h
        ret
