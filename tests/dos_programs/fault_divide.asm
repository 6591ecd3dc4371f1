; A division by zero with DOS's own divide-error handler in place.
        org     100h
        xor     cx, cx
        mov     ax, 1234
        div     cx
        int     20h
