; Ends with a plain RET, as small .COM programs did: the loader's 0 word on
; the stack leads to the INT 20h at PSP:0000.
        org     100h
        mov     ah, 09h
        mov     dx, text
        int     21h
        ret
text:   db      "returned", 13, 10, "$"
