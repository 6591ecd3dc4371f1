; A jump into the interrupt vector table.
        org     100h
        jmp     0000h:0100h
