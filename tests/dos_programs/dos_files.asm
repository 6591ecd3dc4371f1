; Files and directories through DOS: a file created, written, read back
; and sought; a directory made, entered, shown and left; the file renamed
; into it, found, deleted; the directory removed; a missing file's error.
; Any unexpected failure ends the program with the DOS error code.
        org     100h
%include "kvis.inc"

%macro  dos 1
        mov     ah, %1
        int     21h
        jc      failed
%endmacro
%macro  say 1                       ; a $-ended text and a new line
        mov     dx, %1
        mov     ah, 09h
        int     21h
        mov     dx, newline
        int     21h
%endmacro

        mov     dx, name            ; create and write
        xor     cx, cx
        dos     3Ch
        mov     bx, ax
        mov     dx, content
        mov     cx, content_end - content
        dos     40h
        dos     3Eh
        mov     dx, name            ; read it all back
        mov     al, 0
        dos     3Dh
        mov     bx, ax
        mov     dx, buffer
        mov     cx, 100
        dos     3Fh
        call    show
        mov     ax, 4200h           ; from byte 8: "through"
        xor     cx, cx
        mov     dx, 8
        int     21h
        jc      failed
        mov     dx, buffer
        mov     cx, 7
        dos     3Fh
        call    show
        dos     3Eh
        mov     dx, subdir          ; a directory, entered and shown
        dos     39h
        dos     3Bh
        mov     byte [buffer], '\'
        mov     si, buffer + 1
        xor     dl, dl
        dos     47h
        mov     si, buffer
        call    show_asciiz
        mov     dx, up
        dos     3Bh
        mov     dx, name            ; moved into it and found there
        mov     di, moved
        dos     56h
        mov     dx, pattern
        mov     cx, 0
        dos     4Eh
        mov     si, 80h + 1Eh       ; the name in the PSP's transfer area
        call    show_asciiz
        mov     dx, moved
        dos     41h
        mov     dx, subdir
        dos     3Ah
        mov     dx, pattern         ; the directory is gone
        mov     ah, 4Eh
        int     21h
        jnc     failed
        say     gone
        mov     dx, missing         ; and a missing file is error 2
        mov     ax, 3D00h
        int     21h
        jnc     failed
        mov     ah, 59h
        xor     bx, bx
        int     21h
        add     al, '0'
        mov     [error_digit], al
        say     error_text
        exit    0

failed: mov     ah, 4Ch             ; AL: the DOS error code
        int     21h

; Writes AX bytes of the buffer to standard output, then a new line.
show:   push    bx
        mov     cx, ax
        mov     bx, 1
        mov     dx, buffer
        mov     ah, 40h
        int     21h
        mov     dx, newline
        mov     ah, 09h
        int     21h
        pop     bx
        ret

; Writes the ASCIIZ text at SI, then a new line.
show_asciiz:
        mov     ah, 02h
.next:  lodsb
        test    al, al
        jz      .end
        mov     dl, al
        int     21h
        jmp     .next
.end:   mov     dx, newline
        mov     ah, 09h
        int     21h
        ret

name:           db "test.txt", 0
content:        db "written through DOS"
content_end:
subdir:         db "SUB", 0
up:             db "..", 0
moved:          db "SUB\MOVED.TXT", 0
pattern:        db "SUB\*.*", 0
missing:        db "NOFILE.TXT", 0
gone:           db "gone$"
error_text:     db "error "
error_digit:    db "?$"
newline:        db 13, 10, "$"
buffer:         times 128 db 0
