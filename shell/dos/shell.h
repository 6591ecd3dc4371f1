/* demo_shell for DOS programs: how every program starts, and the small
 * text console, tick delay, keyboard poll and random numbers around it.
 *
 * shellStartup trims the program's memory, takes over the text cursor,
 * makes sure the K_VIS driver is resident, switches it on in standard VGA
 * and paints the screen; on a failure it reports on the text screen and
 * ends the program with exit code 0. chooseVideoMode then lets the user
 * pick the video mode that the demo runs in, and clears the screen in it.
 *
 * The console position (conColumn, conRow, from 1) is the program's own;
 * the BIOS cursor follows it only through conPlaceCursor, conNewLine and
 * the text case of conClear. Nothing wraps or scrolls in conPrint. */
#ifndef SHELL_H
#define SHELL_H

#include "client/dos/kvis.h"
#include "shell/shell_shared.h"

extern int screenWidth;
extern int screenHeight;
extern int modeCode;

extern int conColumn;
extern int conRow;
extern unsigned conAttribute;  /* 7: light grey on black */
extern unsigned conForeground; /* 7 */
extern unsigned conBackground; /* 0 */

int driverInstalled(void);
void shellStartup(unsigned reserve);
void chooseVideoMode(void);
/* The chooser's list text: the ten mode texts, each followed by a comma. */
const char* videoModeListText(void);

void conReadCursor(void);
void conPlaceCursor(void);
void conClear(void);
void conPrint(const char* text);
void conPrintGraphic(const char* text);
void conNewLine(void);

/* Waits until at least count x multiplier timer ticks have passed. */
void waitTicks(int count, int multiplier);
/* -1 when a key is waiting (it stays waiting), 0 when none is. */
int keyPressed(void);
/* A pseudo-random number from 0 to limit, mixed with the timer ticks; 0
 * for a limit below 1. */
int randomUpTo(int limit);

/* The DOS and BIOS services the programs use. */
void dosTerminate(int exitCode);
void dosDisplayString(const char* dollarEnded);
int dosCurrentDisk(void);
void dosSelectDisk(int drive);
void dosGetCurrentDirectory(int drive, char* buffer64);
void dosChangeDirectory(const char* path);
void dosSetTransferArea(unsigned char* area);
void dosFindFirst(const char* pattern, unsigned mask);
void dosFindNext(void);
/* The attributes of a name; *failed is 1 when DOS refused. */
unsigned dosGetFileAttributes(const char* name, int* failed);
unsigned long biosTicks(void);
/* 0 when the sectors were read, else the status x 256 + the sectors read. */
unsigned biosReadSectors(int drive, int head, int cylinder, int sector, int count, unsigned char* buffer);

#endif
