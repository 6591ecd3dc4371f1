; An x87 instruction with no coprocessor: the run ends at it.
        org     100h
        mov     ax, 1
        fld1
        int     20h
