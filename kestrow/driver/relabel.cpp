// Called labels become "sub" labels throughout the instruction lines.
#include <algorithm>

#include "disassembler.h"

std::size_t OperandStart(std::string_view line) {
    // After the prefix (a tab, or a label of four or five digits and its colon)
    // and the tab of the line itself.
    const std::size_t mnemonic = (line[0] == '\t' ? 1 : line[7] == ':' ? 8 : 9) + 1;
    return line.find('\t', mnemonic) + 1;
}

// Every label that a call or rcall reaches is renamed, where it is defined
// and wherever a line names it. Both places of a line are renamed, so a
// routine whose first instruction branches to itself still names a label
// that the listing defines.
void Disassembler::RelabelSubroutines() {
    for (const Line& line : lines) {
        if ((line.form == forms.call || line.form == forms.rcall) && line.target >= 0)
            called.set(static_cast<std::size_t>(line.target));
    }
    if (called.none()) return;
    const AddressSet::View isCalled = called.view();
    char* const buffer = text.data();
    for (Line& line : lines) {
        char* at = buffer + line.start;
        if (at[0] == 'a' && isCalled.test(static_cast<std::size_t>(line.address)))
            std::copy_n("sub", 3, at);
        // The label in the operand; a word of a table may put it inside pm().
        if (line.target >= 0 && isCalled.test(static_cast<std::size_t>(line.target))) {
            const std::string_view whole = TextOf(line);
            const std::size_t operand = OperandStart(whole);
            std::copy_n("sub", 3,
                        at + (whole[operand] == 'a' ? operand : whole.find("avr", operand)));
        }
    }
}
