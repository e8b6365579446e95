// Shapes with virtual functions on a port: a vtable in SRAM (copied from
// flash by the start-up code), calls through it, a constructor run before
// main. Built by the tests for the ATmega32U4 with avr-gcc -Os.
#include <avr/io.h>
#include <stdint.h>

class Shape {
public:
    virtual uint8_t Corners() const { return 0; }
    virtual void Show(uint8_t times) const {
        for (uint8_t i = 0; i < times; ++i) PORTB = Corners();
    }
};

class Triangle : public Shape {
public:
    uint8_t Corners() const { return 3; }
};

class Square : public Shape {
public:
    uint8_t Corners() const { return 4; }
    void Show(uint8_t times) const { PORTD = static_cast<uint8_t>(times * Corners()); }
};

static Triangle triangle;
static Square square;
static const Shape* const shapes[] = {&triangle, &square};
volatile uint8_t which = 1;

int main() {
    DDRB = 0xFF;
    DDRD = 0xFF;
    for (;;) shapes[which & 1]->Show(PINC);
}
