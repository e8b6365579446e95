// A sensor on I2C, a shift register on SPI, a second serial port in software
// and a counter kept in EEPROM.
#include <Arduino.h>
#include <EEPROM.h>
#include <SPI.h>
#include <SoftwareSerial.h>
#include <Wire.h>

static SoftwareSerial console(10, 11);
static const uint8_t sensor = 0x48;

static int readTemperature() {
    Wire.beginTransmission(sensor);
    Wire.write(0);
    if (Wire.endTransmission() != 0) return -999;
    Wire.requestFrom(sensor, uint8_t{2});
    const int high = Wire.read();
    return (high << 8 | Wire.read()) >> 7;
}

void setup() {
    Wire.begin();
    SPI.begin();
    console.begin(9600);
    unsigned boots;
    EEPROM.get(0, boots);
    EEPROM.put(0, ++boots);
    console.print(F("boot number "));
    console.println(boots);
}

void loop() {
    const int t = readTemperature();
    SPI.beginTransaction(SPISettings(1000000, MSBFIRST, SPI_MODE0));
    digitalWrite(SS, LOW);
    SPI.transfer(static_cast<uint8_t>(t));
    digitalWrite(SS, HIGH);
    SPI.endTransaction();
    console.print(F("temperature "));
    console.println(t / 2.0, 1);
    delay(1000);
}
