/* SCRDUMP.COM: prints the 80 x 25 colour text screen to standard output,
 * one line a row, trailing blanks cut. Run after a program under another
 * DOS, it shows what the program wrote into the text memory. */
#include <stdio.h>

static int screenByte(unsigned offset);

#asm
.text
_screenByte:
  push bp
  mov bp,sp
  push es
  push bx
  mov ax,#$B800
  mov es,ax
  mov bx,[bp+4]
  seg es
  mov al,[bx]
  xor ah,ah
  pop bx
  pop es
  pop bp
  ret
#endasm

int main(void) {
    char line[81];
    int row;
    for (row = 0; row < 25; ++row) {
        int column;
        int length = 0;
        for (column = 0; column < 80; ++column) {
            int c = screenByte((unsigned)((row * 80 + column) * 2));
            line[column] = (char)(c < 32 ? ' ' : c);
            if (line[column] != ' ') length = column + 1;
        }
        line[length] = '\0';
        printf("%s\n", line);
    }
    return 0;
}
