/* Directory and drive listing for DOS programs, shared by filepick,
 * iconshow and bmpshow.
 *
 * The programs keep what their list boxes show in string lists: fixed
 * tables of fixed-size text slots numbered from 1. This module holds the
 * directory search (DOS find first / find next through one program-owned
 * transfer area), the directory listing that fills a string list, and
 * filepick's own lists: the file list with the 15-slot page that the file
 * list box shows, and the drive list from a scan of the drives. It also
 * tests the first floppy drive and removes parts of texts.
 *
 * Nothing here calls the driver. DOS failures are not reported: a search
 * that fails gives the empty name. */
#ifndef LISTING_H
#define LISTING_H

/* A table of `slots` texts of at most `slotSize` - 1 bytes each in
 * `storage` (slots x slotSize bytes), all empty at first. A slot number
 * outside 1..slots reads as the empty text and stores nothing; a longer
 * text is cut to fit. */
struct StringList {
    int slots;
    int slotSize;
    char* storage;
};

void listStore(struct StringList* list, int slot, const char* text);
const char* listText(const struct StringList* list, int slot);

#define FILE_SLOTS 500
#define DRIVE_SLOTS 25
#define SLOT_SIZE 15
#define PAGE_ITEMS 15
#define LAST_PAGE_TOP (FILE_SLOTS - 14)
/* The longest page text: 15 slots and their commas. */
#define PAGE_TEXT_SIZE (PAGE_ITEMS * SLOT_SIZE + 1)
#define DRIVE_LIST_TEXT_SIZE (DRIVE_SLOTS * SLOT_SIZE + 1)

extern struct StringList fileList;
extern int fileCount;
extern struct StringList driveList;
extern int driveCount;
extern char driveListText[DRIVE_LIST_TEXT_SIZE];

/* The longest name DOS gives (8, dot, 3) and its NUL. */
#define NAME_SIZE 13

/* The first name matching `pattern` into `name` (empty when none). */
void findFirst(const char* pattern, unsigned mask, char* name);
void findNext(char* name);

/* Fills slots 1.. of `list` with the names that match `pattern`, in the
 * order DOS gives them, at most `limit`; with markDirectories 1 a
 * directory's name is stored as "[NAME]". Returns the count. */
int listDirectory(struct StringList* list, const char* pattern, int limit, unsigned mask,
                  int markDirectories);

void loadFileList(void);
/* The list text of file-list slots top to top + 14, each with a comma. */
void pageText(int top, char* text);

int scanDrives(void);
void loadDriveList(void);
int floppyStatus(void);
/* The current drive's letter, 'A' to 'Z'. */
int currentDriveLetter(void);

/* Removes every occurrence of `part` from `text`, in place, also those
 * that a removal brings together; an empty part changes nothing. */
void removeAll(char* text, const char* part);

/* The galleries' list text of slots 1 to count, each name with a comma,
 * at most `capacity` characters. */
void galleryListText(const struct StringList* list, int count, char* text, unsigned capacity);
/* Cuts trailing blanks and control characters (codes up to 32), in place. */
void trimRight(char* name);

/* `number` in decimal at the end of `text`. */
void appendNumber(char* text, int number);

#endif
