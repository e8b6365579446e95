// Logs the analog inputs to three serial ports, draws their levels with a
// 5x7 font table, keeps names in a table of strings in flash, sounds a tone
// when one passes its limit (kept in EEPROM).
#include <Arduino.h>
#include <EEPROM.h>

static const uint8_t font[][5] PROGMEM = {
    {0x3E, 0x51, 0x49, 0x45, 0x3E}, {0x00, 0x42, 0x7F, 0x40, 0x00}, {0x42, 0x61, 0x51, 0x49, 0x46},
    {0x21, 0x41, 0x45, 0x4B, 0x31}, {0x18, 0x14, 0x12, 0x7F, 0x10}, {0x27, 0x45, 0x45, 0x45, 0x39},
    {0x3C, 0x4A, 0x49, 0x49, 0x30}, {0x01, 0x71, 0x09, 0x05, 0x03}, {0x36, 0x49, 0x49, 0x49, 0x36},
    {0x06, 0x49, 0x49, 0x29, 0x1E}};
static const char name0[] PROGMEM = "boiler";
static const char name1[] PROGMEM = "flow";
static const char name2[] PROGMEM = "return";
static const char name3[] PROGMEM = "outside";
static const char* const names[] PROGMEM = {name0, name1, name2, name3};

static HardwareSerial* const ports[] = {&Serial, &Serial1, &Serial2};

static void drawDigit(Print& out, uint8_t digit) {
    for (uint8_t row = 0; row < 7; ++row) {
        for (uint8_t column = 0; column < 5; ++column)
            out.write(pgm_read_byte(&font[digit][column]) & (1 << row) ? '#' : ' ');
        out.println();
    }
}

void setup() {
    for (HardwareSerial* port : ports) port->begin(57600);
    for (uint8_t i = 0; i < 4; ++i)
        if (EEPROM.read(i) == 0xFF) EEPROM.update(i, 200);
}

void loop() {
    for (uint8_t i = 0; i < 4; ++i) {
        const int level = analogRead(A0 + i);
        char name[8];
        strcpy_P(name, reinterpret_cast<const char*>(pgm_read_word(&names[i])));
        for (HardwareSerial* port : ports) {
            port->print(name);
            port->print('=');
            port->println(level);
        }
        drawDigit(Serial, level % 10);
        if (level / 4 > EEPROM.read(i)) tone(8, 440 + 110 * i, 100);
    }
    delay(2000);
}
