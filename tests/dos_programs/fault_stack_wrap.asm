; A push below SS:0000: a word at SP 1 would cross it.
        org     100h
        mov     sp, 1
        push    ax
        int     20h
