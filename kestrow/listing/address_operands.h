// Operands that name what they address. The address loads of the code (ldi
// pairs, subi and sbci of a table's negated base) that build the address of a
// data row, a table or a routine write its label; lds, sts and the loads of an
// SRAM address write the name of a variable ("ram0100"). Each is decided only
// where the address is certain; every other operand stays a number.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "address_set.h"
#include "device.h"
#include "labels.h"
#include "line.h"
#include "naming.h"
#include "readable.h"
#include "syntax.h"

// What an operand names.
enum class Named : std::uint8_t {
    kDataRow,   // the byte address of a labelled data row (a string, a table of bytes)
    kCode,      // the word address of a routine or of a table of code addresses
    kVariable,  // a variable in SRAM
};
// Which byte of the address the operand is: lds and sts take it whole.
enum class AddressByte : std::uint8_t { kWhole, kLow, kHigh };

struct AddressOperand {
    std::uint32_t line;  // the index of the line whose immediate or data address it is
    Named names;
    AddressByte byte;
    bool negated;          // subi and sbci subtract the address: they hold its negation
    std::uint32_t base;    // the label's word address, or the variable's data address
    std::uint32_t offset;  // bytes past it
};

// A variable in SRAM, and how many bytes its accesses show (1 when no access
// shows more).
struct Variable {
    std::uint16_t address;
    std::uint16_t bytes;
};

struct AddressOperands {
    std::vector<AddressOperand> operands;  // ascending by line
    std::vector<Variable> variables;       // ascending
    // The word addresses the operands name as labels: the data rows and tables
    // must begin there and carry them.
    std::vector<std::uint32_t> labels;
};

struct OperandRules {
    const Part* part;
    const std::uint8_t* image;  // the words, by word address
    std::uint32_t listed;       // words of the image that are listed
    const AddressSet* text;     // the bytes of data that are text
};

// The operands of the code lines of `found` that name data rows, routines and
// variables; `labels` tells the called routines.
AddressOperands ResolveAddressOperands(const FirmwareFindings& found, const Labels& labels,
                                       const OperandRules& rules);

// "ram0100", the name of the variable at a data address.
char* WriteVariableName(char* out, std::uint32_t address);
// The operand as the syntax's assembler takes it: "low(2*avr0034+1)",
// "hi8(-(avr0034))", "pm_lo8(sub0120)", "ram0100+1".
char* WriteAddressOperand(char* out, const AddressOperand& operand, const ListingNaming& naming,
                          const Syntax& syntax);
