/* Removing every occurrence of a part from a text, the galleries' list
 * texts, and numbers as text. */
#include <string.h>

#include "demos/filepick/dos/listing.h"

void removeAll(char* text, const char* part) {
    unsigned partLength = strlen(part);
    char* at;
    if (partLength == 0) return;
    /* Each search starts again at the front, so that a removal which
     * brings a new occurrence together removes that one too. */
    while ((at = strstr(text, part)) != 0) memmove(at, at + partLength, strlen(at + partLength) + 1);
}

void galleryListText(const struct StringList* list, int count, char* text, unsigned capacity) {
    unsigned length = 0;
    int slot;
    for (slot = 1; slot <= count; ++slot) {
        const char* name = listText(list, slot);
        while (*name != '\0' && length < capacity) text[length++] = *name++;
        if (length < capacity) text[length++] = ',';
    }
    text[length] = '\0';
}

void trimRight(char* name) {
    unsigned length = strlen(name);
    while (length > 0 && (unsigned char)name[length - 1] <= 32) --length;
    name[length] = '\0';
}

void appendNumber(char* text, int number) {
    char digits[7];
    int at = 6;
    unsigned value = number < 0 ? (unsigned)(-number) : (unsigned)number;
    digits[at] = '\0';
    do {
        digits[--at] = (char)('0' + value % 10);
        value /= 10;
    } while (value != 0);
    if (number < 0) digits[--at] = '-';
    strcat(text, digits + at);
}
