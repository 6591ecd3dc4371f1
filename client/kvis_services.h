/* The driver's service numbers, as both editions of the client library use
 * them: the compiled library (C++) and the DOS library (C for a 16-bit
 * compiler). Plain C macros, so that either compiler reads this file.
 *
 * A function word is the service number in AH and a sub-function in AL;
 * services without a sub-function set AH alone. BP is 0 for the services
 * that KV_SERVICE_BP_IS_ZERO names. */
#ifndef KVIS_SERVICES_H
#define KVIS_SERVICES_H

#define KV_INTERRUPT 0x64

#define KV_SERVICE_SET_MODE 0x0A
#define KV_SERVICE_PUT_PIXEL 0x0B
#define KV_SERVICE_0C 0x0C
#define KV_SERVICE_0D 0x0D
#define KV_SERVICE_0E 0x0E
#define KV_SERVICE_LINE 0x0F
#define KV_SERVICE_BOX 0x10
#define KV_SERVICE_11 0x11
#define KV_SERVICE_WINDOW 0x14
#define KV_SERVICE_15 0x15
#define KV_SERVICE_BUTTON 0x16
#define KV_SERVICE_17 0x17
#define KV_SERVICE_18 0x18
#define KV_SERVICE_19 0x19
#define KV_SERVICE_EDIT_BOX 0x1A
#define KV_SERVICE_LIST_BOX 0x1B
#define KV_SERVICE_1C 0x1C
#define KV_SERVICE_SLIDER 0x1D
#define KV_SERVICE_1E 0x1E
#define KV_SERVICE_1F 0x1F
#define KV_SERVICE_28 0x28
#define KV_SERVICE_TEXT 0x29
#define KV_SERVICE_MOUSE_ON 0x2D
#define KV_SERVICE_MOUSE_OFF 0x2E
#define KV_SERVICE_MOUSE_MOVE 0x2F
#define KV_SERVICE_REMOVE_CONTROL 0x32
#define KV_SERVICE_33 0x33
#define KV_SERVICE_34 0x34
#define KV_SERVICE_WAIT_EVENT 0x3B
#define KV_SERVICE_DRAW_ICON 0x3C
#define KV_SERVICE_DRAW_BITMAP 0x3D
#define KV_SERVICE_BACKGROUND 0x3E
#define KV_SERVICE_46 0x46

/* Computed function words: the box's style 0..5 on this base, the list
 * box's kinds, and the increments that a flag of exactly 1 adds. */
#define KV_BOX_BASE 0x1000
#define KV_BOX_FLAG_INCREMENT 0x0A
#define KV_SERVICE15_FLAG_INCREMENT 0x0A
#define KV_LIST_BOX_PLAIN 0x1B00
#define KV_LIST_BOX_OPTION1 0x1B01
#define KV_LIST_BOX_KIND1 0x1B02
#define KV_LIST_BOX_OPTION3 0x1B03
#define KV_LIST_BOX_WAIT_INCREMENT 0x10

/* The slider direction that kvWaitEvent reports for a page back. */
#define KV_SLIDER_BACK 3

#endif
