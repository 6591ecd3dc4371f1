/* What both editions of the start-up shell share (the compiled one in C++,
 * the DOS one in C for a 16-bit compiler): the start-up messages, the
 * video-mode table of the chooser and the programs' memory reserves.
 * Plain C macros, so that either compiler reads this file. */
#ifndef SHELL_SHARED_H
#define SHELL_SHARED_H

#define SHELL_TEXT_NOT_INSTALLED "K_VIS not installed"
#define SHELL_TEXT_VGA_FAILED "Standard VGA videomode could not be set"
#define SHELL_TEXT_NO_MOUSE "Mouse driver not found"
#define SHELL_TEXT_NO_CURSOR_FILE "Cursor.f16 file not found"
#define SHELL_TEXT_MODE_FALLBACK "Videomode could not be set - Continue with standard VGA mode"

/* The chooser's rows: the text of each row (23 characters and its comma)
 * and the driver's mode code. SHELL_VIDEO_MODES(ROW) expands ROW(text,
 * code) once per row, in the list's order. */
#define SHELL_VIDEO_MODE_ROWS 10
#define SHELL_VIDEO_MODES(ROW)          \
    ROW(" VGA  640x480  16 color,", 0)  \
    ROW("SVGA  640x480 256 color,", 2)  \
    ROW("SVGA  800x600 256 color,", 3)  \
    ROW("SVGA 1024x768 256 color,", 4)  \
    ROW("SVGA  640x480 16M color,", 7)  \
    ROW("SVGA  800x600 16M color,", 8)  \
    ROW("SVGA 1024x768 16M color,", 9)  \
    ROW("SVGA  640x480 64k color,", 12) \
    ROW("SVGA  800x600 64k color,", 13) \
    ROW("SVGA 1024x768 64k color,", 14)

/* The memory reserves, in paragraphs, of the five programs. */
#define SHELL_RESERVE_FILEPICK 62
#define SHELL_RESERVE_ICONSHOW 32
#define SHELL_RESERVE_BMPSHOW 32
#define SHELL_RESERVE_TEXTDEMO 62
#define SHELL_RESERVE_DRAWDEMO 62

#endif
