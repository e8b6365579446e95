// Sets the fuses and lock bits in the ELF file and carries the signature, as
// avr-libc's macros do: avr-objcopy puts them at 0x820000, 0x830000, 0x840000.
#include <avr/io.h>
#include <avr/fuse.h>
#include <avr/lock.h>
#include <avr/signature.h>

FUSES = {.low = 0xE2, .high = 0xD9, .extended = 0xFD};
LOCKBITS = 0xFC;

int main(void) {
    for (;;) {
    }
}
