/* The library's shared state (result variables, the text segment) and the
 * small helpers every procedure uses. */
#include "client/dos/kvis_request.h"

int kvStatus = 0;
int kvResult1 = 0;
int kvResult2 = 0;

static unsigned textSegment = 0;

void kvUseDataSegment(unsigned segment) {
    textSegment = segment;
}

unsigned kvDataSegment(void) {
    return textSegment;
}

static const char emptyText[] = "";

unsigned kvTextOffset(const char* text) {
    return (unsigned)(text != 0 ? text : emptyText);
}

void kvWriteSlot(KvResultRecord record, int slot, unsigned value) {
    if (record == 0) return;
    record[2 * slot - 1] = (unsigned char)(value & 0xFF);
    record[2 * slot] = (unsigned char)(value >> 8);
}
