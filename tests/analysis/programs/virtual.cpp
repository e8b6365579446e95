// C++ as an Arduino sketch is: classes with virtual functions, called through
// their vtables (which the start-up code copies to SRAM with the .data initial
// values), and a global object whose constructor runs from the constructor table.
#include <avr/io.h>
#include <stdint.h>

class Port {
public:
    virtual void write(uint8_t value) { PORTB = value; }
    virtual uint8_t read() { return PINB; }
};

class CountingPort : public Port {
public:
    CountingPort() : count_(PIND) {}
    void write(uint8_t value) override {
        ++count_;
        PORTD = value ^ count_;
    }
    uint8_t read() override { return PINC + count_; }

private:
    uint8_t count_;
};

CountingPort counting;
Port plain;

int main(void) {
    Port* ports[] = {&counting, &plain};
    for (uint8_t n = 0;; ++n) {
        Port* p = ports[PINE & 1];
        p->write(p->read() + n);
    }
}
