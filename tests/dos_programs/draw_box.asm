; A K_VIS program: the presence test (vector 64h not 0000:0000), standard
; VGA, a white box, a line, a text, then a wait for a key, and text mode
; again. Exits 1 when the driver is missing, 2 when the mode fails.
        org     100h
%include "kvis.inc"
start:
        xor     ax, ax
        mov     es, ax
        mov     ax, [es:KVIS*4]
        or      ax, [es:KVIS*4+2]
        jnz     present
        mov     dx, missing
        mov     ah, 09h
        int     21h
        exit    1
present:
        mov     ah, 2Eh                 ; pointer off
        int     KVIS
        mov     ax, 0A00h               ; set mode 0: standard VGA
        xor     bx, bx
        int     KVIS
        test    ax, ax
        jz      drawn
        exit    2
drawn:
        push    cs
        pop     es
        mov     ax, 1001h               ; a filled box in colour 15
        mov     bx, 100
        mov     cx, 80
        mov     dx, 540
        mov     di, 400
        mov     si, 15
        push    es
        mov     es, [minus1]
        int     KVIS
        pop     es
        mov     ah, 0Fh                 ; a red line across
        mov     bx, 0
        mov     cx, 240
        mov     dx, 639
        mov     di, 240
        mov     si, 4
        push    es
        mov     es, [minus1]
        int     KVIS
        pop     es
        mov     ax, 2901h               ; a text at (124, 90), as filepick's path line
        mov     bx, 124
        mov     cx, 90
        mov     dx, 0F10h
        mov     di, 0B0Ch
        xor     bp, bp
        mov     si, greeting
        int     KVIS
        xor     ah, ah                  ; wait for a key
        int     16h
        mov     ax, 0A00h               ; back to text mode: mode -1
        mov     bx, 0FFFFh
        int     KVIS
        exit    0
minus1: dw      0FFFFh
missing: db     "K_VIS is not installed", 13, 10, "$"
greeting: db    "Drawn by real-mode code", 0
