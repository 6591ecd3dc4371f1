; The console services: 09h, 02h, a write to handle 1, the version (30h)
; and a line read with 0Ah, each shown on its own line.
        org     100h
%include "kvis.inc"
        mov     ah, 09h
        mov     dx, title
        int     21h
        mov     ah, 02h
        mov     dl, 'A'
        int     21h
        mov     ah, 40h
        mov     bx, 1
        mov     cx, handle_text_end - handle_text
        mov     dx, handle_text
        int     21h
        mov     ah, 30h             ; "DOS 5.0"
        int     21h
        push    ax
        mov     ah, 09h
        mov     dx, dos_text
        int     21h
        pop     ax
        push    ax
        add     al, '0'
        mov     dl, al
        mov     ah, 02h
        int     21h
        mov     dl, '.'
        int     21h
        pop     ax
        mov     dl, ah
        add     dl, '0'
        mov     ah, 02h
        int     21h
        mov     ah, 09h
        mov     dx, newline
        int     21h
        mov     ah, 0Ah             ; a line typed by the user, shown in brackets
        mov     dx, line
        int     21h
        mov     ah, 02h
        mov     dl, '['
        int     21h
        mov     si, line + 2
        mov     cl, [line + 1]
        xor     ch, ch
        jcxz    .shown
.next:  lodsb
        mov     dl, al
        int     21h
        loop    .next
.shown: mov     dl, ']'
        int     21h
        mov     ah, 09h
        mov     dx, newline
        int     21h
        exit    0

title:          db "Console", 13, 10, "$"
handle_text:    db " through handle 1", 13, 10
handle_text_end:
dos_text:       db "DOS $"
newline:        db 13, 10, "$"
line:           db 20, 0
                times 21 db 0
