// A USB device with a serial port and a HID report of one byte: echoes what
// it reads and reports the state of a button.
#include <Arduino.h>
#include <HID.h>

static const uint8_t reportDescriptor[] PROGMEM = {
    0x06, 0x00, 0xFF,  // usage page (vendor defined)
    0x09, 0x01,        // usage
    0xA1, 0x01,        // collection (application)
    0x85, 0x01,        //   report id 1
    0x15, 0x00,        //   logical minimum 0
    0x26, 0xFF, 0x00,  //   logical maximum 255
    0x75, 0x08,        //   report size 8
    0x95, 0x01,        //   report count 1
    0x09, 0x01,        //   usage
    0x81, 0x02,        //   input (data, variable, absolute)
    0xC0,              // end collection
};

void setup() {
    static HIDSubDescriptor node(reportDescriptor, sizeof reportDescriptor);
    HID().AppendDescriptor(&node);
    pinMode(4, INPUT_PULLUP);
    Serial.begin(9600);
}

void loop() {
    static uint8_t last = 0xFF;
    const uint8_t state = digitalRead(4);
    if (state != last) {
        HID().SendReport(1, &state, 1);
        last = state;
    }
    while (Serial.available()) Serial.write(Serial.read());
}
