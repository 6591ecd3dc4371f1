; Runs DOS_KID.COM with 4Bh and a command tail, then shows the code the
; child ended with (4Dh). The parent's own registers survive the child.
        org     100h
%include "kvis.inc"

        mov     ah, 4Ah             ; room for the child: keep 64 KiB
        mov     bx, 1000h
        int     21h
        jc      failed
        mov     [block + 4], cs     ; the tail is in this segment
        mov     [block + 8], cs
        mov     [block + 12], cs
        mov     bp, 1234h           ; must come back
        mov     dx, child
        mov     bx, block
        mov     ax, 4B00h
        int     21h
        jc      failed
        cmp     bp, 1234h
        jne     failed
        mov     ah, 4Dh
        int     21h
        aam                         ; AL = 42: AH tens, AL units
        add     ax, 3030h
        mov     [digits], ah
        mov     [digits + 1], al
        mov     ah, 09h
        mov     dx, ended
        int     21h
        exit    0
failed: mov     ah, 4Ch             ; AL: the DOS error code
        int     21h

child:  db "DOS_KID.COM", 0
block:  dw 0                        ; the parent's environment
        dw tail, 0
        dw 5Ch, 0
        dw 6Ch, 0
tail:   db 8, " one two", 13
ended:  db "child ended with "
digits: db "??", 13, 10, "$"
