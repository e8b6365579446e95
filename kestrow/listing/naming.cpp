/*
 * Writes the operand text for addresses in listing lines: destinations as labels or numbers, data
 * addresses as register names or hexadecimal. Each writer starts at the given cursor and returns
 * the new end. Labels and part are held by reference, so both must outlive the object.
 */
#include "naming.h"

#include <algorithm>
#include <cstring>

// A part of exactly 65536 words ends at word 0xFFFF, so four digits still suffice.
ListingNaming::ListingNaming(const Labels& labels, const Part& part, unsigned addressUnit,
                             bool namesData)
    : labels_(labels.view()),
      owner_(labels),
      part_(part),
      fourDigits_(part.flashWords <= 0x10000),
      addressUnit_(addressUnit),
      namesData_(namesData && !part.dataNames.empty()) {}

char* ListingNaming::WriteDestination(char* out, std::int32_t target) const {
    if (!numeric) [[likely]]
        return WriteLabel(out, target);
    // "0x0123", or the byte address where numbers count bytes, as wide as a label.
    std::memcpy(out, "0x", 2);
    // Word 0x0123 with addressUnit_ 2 comes out as 0x0246.
    return WriteHex(out + 2, static_cast<unsigned>(target) * addressUnit_, fourDigits_ ? 4 : 5);
}

const DataDefinition* ListingNaming::DataName(std::uint32_t address) const {
    // The binary search needs dataNames ascending by address; it stops at the first entry not
    // below the address, so equality is tested separately.
    const auto names = part_.dataNames;
    const auto at =
        std::lower_bound(names.begin(), names.end(), address,
                         [](const DataDefinition& d, std::uint32_t a) { return d.address < a; });
    return at != names.end() && at->address == address ? &*at : nullptr;
}

char* ListingNaming::WriteDataAddress(char* out, std::uint16_t address) const {
    // lds and sts of an extended I/O register name it: "0x00C5" is "UBRR0H".
    if (namesData_) {
        if (const DataDefinition* name = DataName(address)) {
            const std::size_t length = std::strlen(name->name);
            std::memcpy(out, name->name, length);
            return out + length;
        }
    }
    std::memcpy(out, "0x", 2);
    return WriteHexOfWidth<4>(out + 2, address);
}
