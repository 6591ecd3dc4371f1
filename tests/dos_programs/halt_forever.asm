; HLT with interrupts off: a wait that nothing ends but the user.
        org     100h
        mov     al, 'H'
        mov     ah, 0Eh
        int     10h
        cli
        hlt
        int     20h
