/* Real code for the benchmark: avr-libc's formatted output, math and time
 * functions, built for the ATmega161 and then repeated from its start to fill
 * exactly 8192 words of flash:
 *
 *   avr-gcc -mmcu=atmega161 -Os -Wl,-u,vfprintf -lprintf_flt -o realcode.elf realcode.c -lm
 *   avr-objcopy -O binary -j .text -j .data realcode.elf realcode.bin
 *   python3 -c "b = open('realcode.bin', 'rb').read(); open('realcode16k.bin', 'wb').write((b + b)[:16384])"
 *   srec_cat realcode16k.bin -binary -o realcode.hex -intel -line-length=44
 */
#include <stdio.h>
#include <stdlib.h>
#include <math.h>
#include <string.h>
#include <time.h>
#include <avr/eeprom.h>
static int cmp(const void* a, const void* b) { return *(const int*)a - *(const int*)b; }
volatile double sink;
int main(void) {
    char buf[64]; int v[8]; struct tm t; time_t now = 1234;
    double x = strtod("3.25", 0);
    for (int i = 0; i < 8; i++) v[i] = rand();
    qsort(v, 8, sizeof v[0], cmp);
    snprintf(buf, sizeof buf, "%f %e %g", sqrt(x), exp(x), atan2(x, 1.0));
    sscanf(buf, "%d %s", &v[0], buf + 32);
    gmtime_r(&now, &t);
    strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S %A %B", &t);
    sink = tan(x) + asin(x / 4) + acos(x / 4) + sinh(x) + cosh(x) + tanh(x) + fmod(x, 1.1);
    sink += strtol(buf, 0, 10) + ldexp(x, 3) + ceil(x) + floor(x);
    dtostrf(x, 8, 3, buf + 20); ltoa(v[1], buf + 40, 16);
    eeprom_write_byte((uint8_t*)1, (uint8_t)strlen(buf));
    return v[0] + (int)log(x) + (int)pow(x, 1.5) + (int)sin(x);
}
