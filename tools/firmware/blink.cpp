// The LED on and off, each change reported with the time it happened.
#include <Arduino.h>

void setup() {
    pinMode(LED_BUILTIN, OUTPUT);
    Serial.begin(9600);
}

void loop() {
    static bool on = false;
    on = !on;
    digitalWrite(LED_BUILTIN, on ? HIGH : LOW);
    Serial.print(on ? F("on at ") : F("off at "));
    Serial.println(millis());
    delay(500);
}
