/* DOS and BIOS services as a DOS program reaches them: interrupts 10h, 13h,
 * 16h, 1Ah and 21h raised with a record of registers, and bytes written
 * into another segment (the text screen's memory).
 *
 * pcInterrupt loads every word of the record, raises the interrupt and
 * stores the registers back, with the carry flag in `carry` (1 when set).
 * DS stays the program's data segment: a service's pointers in DS are the
 * program's own data. */
#ifndef PC_CALLS_H
#define PC_CALLS_H

struct PcRegisters {
    unsigned ax, bx, cx, dx, si, di, es;
    unsigned carry;
};

#define PC_VIDEO 0x10
#define PC_DISK 0x13
#define PC_KEYBOARD 0x16
#define PC_TIME 0x1A
#define PC_DOS 0x21

/* Only the five interrupts above; any other number raises nothing. */
void pcInterrupt(int number, struct PcRegisters* registers);
void pcWriteFar(unsigned segment, unsigned offset, int value);
/* The program's code segment: a .COM program's PSP (bcc's small model puts
 * the data segment, with the stack at its top, above the code). */
unsigned pcCodeSegment(void);
/* The two services of drawdemo's loop, each one interrupt with no record:
 * the low word of the BIOS tick count (INT 1Ah, 00h) and whether a key is
 * waiting (INT 21h, 0Bh: 0xFF when one is, else 0). */
unsigned pcTickLow(void);
int pcKeyWaiting(void);
/* A fresh record: every word 0, ES the data segment. */
void pcClear(struct PcRegisters* registers);

#endif
