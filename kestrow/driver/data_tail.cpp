// Bytes beyond the device's flash are listed as EEPROM data.
#include "disassembler.h"
#include "format_text.h"

void Disassembler::AppendDataTail() {
    const std::uint32_t offset = (maxWordAddress() + 1) * 2;
    const std::uint32_t count = imageLength > offset ? imageLength - offset : 0;
    std::string block;
    AppendDataBytes(block, offset, count);
    lines.insert(lines.end(), {ruleLine, "\n", "\t\t.eseg\n", "\t\t.org 0x0000\n", ruleLine, "\n",
                               block, ruleLine, "\n"});
}

void Disassembler::AppendDataBytes(std::string& text, std::uint32_t offset,
                                   std::uint32_t count) const {
    char byte[] = "0x00,";
    for (std::uint32_t i = 0; i < count; ++i) {
        if (i == 0) {
            text += "\t.db  ";
        } else if (i % 16 == 0) {
            text += "\n\t.db  ";
        }
        WriteHex(byte + 2, image[offset + i], 2);
        // No comma after the last byte of a row or of the run.
        const bool lastOfRow = i % 16 == 15 || i == count - 1;
        text.append(byte, lastOfRow ? 4 : 5);
    }
    text += "\n";
}
