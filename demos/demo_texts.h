/* The five programs' texts and file patterns, shared by both editions of
 * each program (the compiled one in C++, the DOS one in C for a 16-bit
 * compiler). Plain C macros, so that either compiler reads this file. */
#ifndef DEMO_TEXTS_H
#define DEMO_TEXTS_H

/* filepick */
#define FILEPICK_TITLE "Select file"
#define FILEPICK_OK "   OK   "
#define FILEPICK_CANCEL " Cancel "
#define FILEPICK_SELECTED_LABEL "Selected file:"
#define FILEPICK_COUNT_LABEL "Files in directory: "
#define FILEPICK_RESULT_LABEL "You selected:"
#define FILEPICK_ALL_ENTRIES "*.*"
#define FILEPICK_BLANK_ENTRY "   "

/* iconshow */
#define ICONSHOW_PATTERN "icons\\*.ico"
#define ICONSHOW_FOLDER "icons\\"
#define ICONSHOW_EXTENSION ".ICO"

/* bmpshow */
#define BMPSHOW_PATTERN "images\\*.bmp"
#define BMPSHOW_FOLDER "images\\"

/* textdemo */
#define TEXTDEMO_BACKGROUND "images\\flower16.bmp"
#define TEXTDEMO_TITLE "Select font"
#define TEXTDEMO_INSTRUCTION1 "Klick into edit box and start to enter some text "
#define TEXTDEMO_INSTRUCTION2 "Press TAB or klick outside to leave edit box"
/* The literal ends in a blank and the number brings one of its own. */
#define TEXTDEMO_LENGTH_LABEL "Length of text entered: "

#endif
