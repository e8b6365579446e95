// Large tables of bytes that follow a pattern, 4 bytes a ROW (which the
// program that includes this defines), 28 KiB at a time: an object holds at
// most 32 KiB.
#define ROWS16(n) ROW(n), ROW(n + 1), ROW(n + 2), ROW(n + 3), ROW(n + 4), ROW(n + 5), \
    ROW(n + 6), ROW(n + 7), ROW(n + 8), ROW(n + 9), ROW(n + 10), ROW(n + 11), ROW(n + 12), \
    ROW(n + 13), ROW(n + 14), ROW(n + 15)
#define ROWS256(n) ROWS16(n), ROWS16(n + 16), ROWS16(n + 32), ROWS16(n + 48), ROWS16(n + 64), \
    ROWS16(n + 80), ROWS16(n + 96), ROWS16(n + 112), ROWS16(n + 128), ROWS16(n + 144), \
    ROWS16(n + 160), ROWS16(n + 176), ROWS16(n + 192), ROWS16(n + 208), ROWS16(n + 224), \
    ROWS16(n + 240)
#define KIB4(n) ROWS256(n), ROWS256(n + 3), ROWS256(n + 5), ROWS256(n + 11)
#define KIB28(n) KIB4(n), KIB4(n + 1), KIB4(n + 2), KIB4(n + 3), KIB4(n + 4), KIB4(n + 5), \
    KIB4(n + 6)
