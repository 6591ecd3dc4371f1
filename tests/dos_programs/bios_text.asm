; BIOS text services: teletype a line, read the cursor back and print its
; column as a digit, write a character with an attribute, read the video
; mode; exits with code 0.
        org     100h
%include "kvis.inc"
start:
        mov     si, hello
.next:  lodsb
        test    al, al
        jz      .done
        putc
        jmp     .next
.done:  mov     ah, 03h                 ; cursor: DL is the column after "BIOS"
        xor     bh, bh
        int     10h
        mov     al, dl
        add     al, '0'
        putc
        mov     ax, 0923h               ; '#' in yellow on blue, twice
        mov     bx, 001Eh
        mov     cx, 2
        int     10h
        mov     ah, 0Fh                 ; mode 3, 80 columns
        int     10h
        mov     bl, ah
        add     al, '0'
        putc
        mov     al, bl
        aam                             ; 80 -> AH 8, AL 0
        add     ax, 3030h
        mov     cl, al
        mov     al, ah
        putc
        mov     al, cl
        putc
        mov     al, 13
        putc
        mov     al, 10
        putc
        exit    0
hello:  db      "BIOS", 0
