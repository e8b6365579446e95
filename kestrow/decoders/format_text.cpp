/*
 * Writes a number as upper-case hexadecimal digits, last digit first, with no terminating null.
 */
#include "format_text.h"

char* WriteHex(char* out, unsigned value, int width) {
    int n = width;
    while (n < 8 && value >> (4 * n) != 0) ++n;  // a value wider than asked
    for (int i = n - 1; i >= 0; --i) {
        out[i] = "0123456789ABCDEF"[value & 0xF];
        value >>= 4;
    }
    return out + n;
}
