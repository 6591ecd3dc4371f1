; Makes the file LOOPING (so that a test knows it runs) and then loops for
; ever: only the user, the window's close or a stop signal ends it.
        org     100h
        mov     ah, 3Ch
        xor     cx, cx
        mov     dx, name
        int     21h
        jc      .loop
        mov     bx, ax
        mov     ah, 3Eh
        int     21h
.loop:  jmp     .loop
name:   db      "LOOPING", 0
