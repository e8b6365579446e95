// Building HEX files and expected listings for the whole-listing tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace test_support {

// Intel HEX text for the bytes from address 0, 16 a record, with an end record.
inline std::string HexFile(const std::vector<std::uint8_t>& bytes, unsigned start = 0) {
    std::string text;
    char field[16];
    for (std::size_t at = 0; at < bytes.size(); at += 16) {
        const std::size_t n = std::min<std::size_t>(16, bytes.size() - at);
        const unsigned address = static_cast<unsigned>(start + at);
        unsigned sum = static_cast<unsigned>(n) + (address >> 8) + (address & 0xFF);
        std::snprintf(field, sizeof field, ":%02X%04X00", static_cast<unsigned>(n), address);
        text += field;
        for (std::size_t i = 0; i < n; ++i) {
            std::snprintf(field, sizeof field, "%02X", bytes[at + i]);
            text += field;
            sum += bytes[at + i];
        }
        std::snprintf(field, sizeof field, "%02X\n", (256 - sum % 256) % 256);
        text += field;
    }
    return text + ":00000001FF\n";
}

// Little-endian bytes of instruction words.
inline std::vector<std::uint8_t> Bytes(const std::vector<std::uint16_t>& words) {
    std::vector<std::uint8_t> bytes;
    for (std::uint16_t w : words) {
        bytes.push_back(static_cast<std::uint8_t>(w & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(w >> 8));
    }
    return bytes;
}

inline const std::string rule =
    ";-------------------------------------------------------------------------\n";

// The 41 header lines of a kestrow listing.
inline std::string Header(bool mega) {
    return std::string("; Kestrow v2.04Beta \n;\n\n;***** Specify Device\n") + "\t\t.device " +
           (mega ? "ATmega161" : "AT90S8515") +
           "\n\n;***** I/O Register Definitions\n"
           "\t\t.equ\tSREG\t=$3F\n\t\t.equ\tSPH\t=$3E\n\t\t.equ\tSPL\t=$3D\n\n"
           "\t\t.equ\tEEARH\t=$1F\n\t\t.equ\tEEARL\t=$1E\n\t\t.equ\tEEDR\t=$1D\n"
           "\t\t.equ\tEECR\t=$1C\n\n"
           "\t\t.equ\tPORTA\t=$1B\n\t\t.equ\tDDRA\t=$1A\n\t\t.equ\tPINA\t=$19\n"
           "\t\t.equ\tPORTB\t=$18\n\t\t.equ\tDDRB\t=$17\n\t\t.equ\tPINB\t=$16\n"
           "\t\t.equ\tPORTC\t=$15\n\t\t.equ\tDDRC\t=$14\n\t\t.equ\tPINC\t=$13\n"
           "\t\t.equ\tPORTD\t=$12\n\t\t.equ\tDDRD\t=$11\n\t\t.equ\tPIND\t=$10\n\n"
           "\t\t.def\tXL\t=r26\n\t\t.def\tXH\t=r27\n\t\t.def\tYL\t=r28\n"
           "\t\t.def\tYH\t=r29\n\t\t.def\tZL\t=r30\n\t\t.def\tZH\t=r31\n\n"
           ";***** Let's do it\n" +
           rule + "\t\t.cseg\n\t\t.org 0\n" + rule;
}

inline const std::string footer = "\n\t\t.exit\n";

}  // namespace test_support
