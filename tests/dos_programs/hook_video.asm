; Hooks INT 10h with a handler that counts its calls and chains to the
; BIOS, teletypes one character through it and exits with the count (1).
        org     100h
        xor     ax, ax
        mov     es, ax
        mov     ax, [es:40h]
        mov     [old], ax
        mov     ax, [es:42h]
        mov     [old+2], ax
        cli
        mov     word [es:40h], handler
        mov     [es:42h], cs
        sti
        mov     ax, 0E41h
        int     10h
        mov     ax, 4C00h
        or      al, [count]
        int     21h
handler: inc    byte [cs:count]
        jmp     far [cs:old]
old:    dd      0
count:  db      0
