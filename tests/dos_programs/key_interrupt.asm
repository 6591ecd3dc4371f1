; Hooks the keyboard interrupt (INT 9), whose handler keeps the scan code
; from port 60h and chains to the BIOS; waits with HLT until a key has
; come, reads it with INT 16h and exits with its scan code (0FFh when the
; two differ).
        org     100h
        xor     ax, ax
        mov     es, ax
        mov     ax, [es:24h]
        mov     [old], ax
        mov     ax, [es:26h]
        mov     [old+2], ax
        cli
        mov     word [es:24h], handler
        mov     [es:26h], cs
        sti
again:   hlt
        cmp     byte [scan], 0
        je      again
        xor     ah, ah
        int     16h
        cmp     ah, [scan]
        jne     wrong
        mov     ah, 4Ch
        mov     al, [scan]
        int     21h
wrong:  mov     ax, 4CFFh
        int     21h
handler: push   ax
        in      al, 60h
        mov     [cs:scan], al
        pop     ax
        jmp     far [cs:old]
old:    dd      0
scan:   db      0
