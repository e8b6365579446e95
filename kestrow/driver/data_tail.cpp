// Bytes beyond the device's flash are listed as EEPROM data.
#include <cstdio>

#include "disassembler.h"

void Disassembler::AppendDataTail() {
    const std::uint32_t offset = (maxWordAddress() + 1) * 2;
    const std::uint32_t count = imageLength > offset ? imageLength - offset : 0;
    std::string block;
    AppendDataBytes(block, offset, count);
    for (std::string entry : {std::string(ruleLine), std::string("\n"), std::string("\t\t.eseg\n"),
                              std::string("\t\t.org 0x0000\n"), std::string(ruleLine),
                              std::string("\n"), block, std::string(ruleLine), std::string("\n")})
        lines.push_back(std::move(entry));
}

void Disassembler::AppendDataBytes(std::string& text, std::uint32_t offset,
                                   std::uint32_t count) const {
    char byte[8];
    for (std::uint32_t i = 0; i < count; ++i) {
        if (i == 0) {
            text += "\t.db  ";
        } else if (i % 16 == 0) {
            text += "\n\t.db  ";
        }
        const bool lastOfRow = i % 16 == 15 || i == count - 1;
        std::snprintf(byte, sizeof byte, lastOfRow ? "0x%02X" : "0x%02X,", image[offset + i]);
        text += byte;
    }
    text += "\n";
}
