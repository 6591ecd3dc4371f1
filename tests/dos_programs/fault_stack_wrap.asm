; A push below SS:0000.
        org     100h
        mov     sp, 0
        push    ax
        int     20h
