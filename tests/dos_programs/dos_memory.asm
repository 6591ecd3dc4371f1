; Memory through DOS: a .COM program owns all free memory until it gives
; some back; a block it allocates is its own in the arena; a segment that
; starts no block is refused.
        org     100h
%include "kvis.inc"

        mov     ah, 48h             ; nothing is free yet
        mov     bx, 100h
        int     21h
        jnc     failed
        cmp     ax, 8
        jne     failed
        mov     dx, full
        call    say
        mov     ah, 4Ah             ; keep 64 KiB
        mov     bx, 1000h
        int     21h                 ; ES is the PSP
        jc      failed
        mov     ah, 48h
        mov     bx, 100h
        int     21h
        jc      failed
        mov     bp, ax
        dec     ax                  ; its control block: 'M' or 'Z', owner = this PSP
        mov     es, ax
        mov     al, [es:0]
        cmp     al, 'M'
        je      .type
        cmp     al, 'Z'
        jne     failed
.type:  mov     ax, [es:1]
        mov     dx, cs
        cmp     ax, dx
        jne     failed
        cmp     word [es:3], 100h
        jne     failed
        mov     dx, owned
        call    say
        mov     es, bp              ; grow, then free it
        mov     ah, 4Ah
        mov     bx, 200h
        int     21h
        jc      failed
        mov     ah, 49h
        int     21h
        jc      failed
        inc     bp                  ; no block starts one paragraph in
        mov     es, bp
        mov     ah, 49h
        int     21h
        jnc     failed
        add     al, '0'
        mov     [digit], al
        mov     dx, error_text
        call    say
        exit    0
failed: exit    1

say:    mov     ah, 09h
        int     21h
        mov     dx, newline
        int     21h
        ret

full:           db "full$"
owned:          db "owned$"
error_text:     db "error "
digit:          db "?$"
newline:        db 13, 10, "$"
