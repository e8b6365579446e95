// A menu over the serial port: one letter a command, dispatched by a dense
// switch; modes called through a table of function pointers in RAM; a sine
// table and help text in flash; floats and Strings printed; a pin interrupt.
#include <Arduino.h>

static const uint8_t sine[32] PROGMEM = {128, 153, 177, 199, 218, 234, 245, 253, 255, 253, 245,
                                         234, 218, 199, 177, 153, 128, 103, 79,  57,  38,  22,
                                         11,  3,   1,   3,   11,  22,  38,  57,  79,  103};
static const char help[] PROGMEM =
    "Commands:\r\n a  analog in\r\n b  blink\r\n c  count edges\r\n d  \"dump\" sine\r\n";

static volatile unsigned edges;
static void onEdge() {
    ++edges;
}

static void modeQuiet() {
    analogWrite(9, 0);
}
static void modeSine() {
    analogWrite(9, pgm_read_byte(&sine[(millis() / 20) & 31]));
}
static void modeRamp() {
    analogWrite(9, (millis() / 10) & 0xFF);
}
static void (*modes[])() = {modeQuiet, modeSine, modeRamp};
static uint8_t mode;

// A reading that prints itself.
class Reading : public Printable {
public:
    explicit Reading(int raw) : raw_(raw) {}
    size_t printTo(Print& p) const override {
        return p.print(raw_ * 5.0 / 1023, 3) + p.print(F(" V"));
    }

private:
    int raw_;
};

void setup() {
    Serial.begin(115200);
    pinMode(LED_BUILTIN, OUTPUT);
    attachInterrupt(digitalPinToInterrupt(2), onEdge, FALLING);
    Serial.println(reinterpret_cast<const __FlashStringHelper*>(help));
}

void loop() {
    modes[mode]();
    if (!Serial.available()) return;
    const char command = Serial.read();
    switch (command) {
        case 'a':
            Serial.println(Reading(analogRead(A0)));
            break;
        case 'b':
            digitalWrite(LED_BUILTIN, !digitalRead(LED_BUILTIN));
            break;
        case 'c':
            Serial.println(String(F("edges: ")) + edges);
            break;
        case 'd':
            for (uint8_t i = 0; i < sizeof sine; ++i) Serial.println(pgm_read_byte(&sine[i]));
            break;
        case 'e':
            mode = 0;
            break;
        case 'f':
            mode = 1;
            break;
        case 'g':
            mode = 2;
            break;
        case 'h':
            Serial.println(reinterpret_cast<const __FlashStringHelper*>(help));
            break;
        default:
            Serial.print(F("? "));
            Serial.println(command, HEX);
    }
}
