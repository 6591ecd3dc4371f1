; DOS's own answers: the date, a vector set and raised, the current drive
; switched and back, and a function DOS does not have.
        org     100h
%include "kvis.inc"

        mov     ah, 2Ah             ; the date: "1994-06-01 3" (a Wednesday)
        int     21h
        push    ax
        push    dx
        mov     ax, cx
        call    decimal
        mov     dl, '-'
        call    putchar
        pop     dx
        push    dx
        mov     al, dh
        call    two_digits
        mov     dl, '-'
        call    putchar
        pop     dx
        mov     al, dl
        call    two_digits
        mov     dl, ' '
        call    putchar
        pop     ax
        xor     ah, ah
        call    decimal
        call    newline

        mov     ax, 2560h           ; a handler of our own on vector 60h
        mov     dx, handler
        int     21h
        mov     ax, 3560h
        int     21h
        cmp     bx, handler
        jne     failed
        mov     ax, es
        mov     dx, cs
        cmp     ax, dx
        jne     failed
        int     60h

        mov     ah, 19h             ; "C A C": the current drive, A:, then C: again
        int     21h
        call    drive_letter
        mov     ah, 0Eh
        mov     dl, 0
        int     21h
        mov     ah, 19h
        int     21h
        call    drive_letter
        mov     ah, 0Eh
        mov     dl, 2
        int     21h
        mov     ah, 19h
        int     21h
        call    drive_letter
        call    newline

        mov     ah, 0E0h            ; no such function: CF, AX = 1
        int     21h
        jnc     failed
        push    ax
        mov     ah, 09h
        mov     dx, invalid
        int     21h
        pop     ax
        call    decimal
        call    newline
        exit    0
failed: exit    1

handler:
        push    ax
        push    dx
        push    ds
        push    cs
        pop     ds
        mov     ah, 09h
        mov     dx, hooked
        int     21h
        pop     ds
        pop     dx
        pop     ax
        iret

; AL = drive number: its letter and a blank.
drive_letter:
        add     al, 'A'
        mov     dl, al
        call    putchar
        mov     dl, ' '
        jmp     putchar

; AX in decimal.
decimal:
        xor     cx, cx
        mov     bx, 10
.split: xor     dx, dx
        div     bx
        push    dx
        inc     cx
        test    ax, ax
        jnz     .split
.show:  pop     dx
        add     dl, '0'
        call    putchar
        loop    .show
        ret

; AL (below 100) as two digits.
two_digits:
        aam
        push    ax
        mov     dl, ah
        add     dl, '0'
        call    putchar
        pop     ax
        mov     dl, al
        add     dl, '0'
        jmp     putchar

putchar:
        mov     ah, 02h
        int     21h
        ret

newline:
        mov     dl, 13
        call    putchar
        mov     dl, 10
        jmp     putchar

hooked:         db "hooked", 13, 10, "$"
invalid:        db "invalid $"
