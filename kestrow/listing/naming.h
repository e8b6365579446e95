// How the listing names what its lines point at: labels (a symbol's or a
// handler's own name, else "avr0123", "sub0123", five digits on a part above
// 65536 words), destinations that no line defines as numbers, and data
// addresses of the part's extended I/O registers.
#pragma once

#include <cstdint>
#include <cstring>

#include "device.h"
#include "format_text.h"
#include "labels.h"

class ListingNaming final : public LineNaming {
public:
    ListingNaming(const Labels& labels, const Part& part, unsigned addressUnit, bool namesData);

    // The label's name, or "avrXXXX" or "subXXXX" for a word address, without the colon.
    char* WriteLabel(char* out, std::int32_t address) const {
        return WriteLabel(out, address, Kind(address));
    }
    // The same for the label whose kind (Labels::kCalled, kNamed) is known.
    char* WriteLabel(char* out, std::int32_t address, std::uint8_t kind) const {
        if (kind & Labels::kNamed) [[unlikely]]
            return owner_.CopyName(out, static_cast<std::size_t>(address));
        return WriteNumbered(out, address, (kind & Labels::kCalled) != 0);
    }
    // What stands at an address: 0, or Labels::kLabelled with kCalled and kNamed.
    std::uint8_t Kind(std::int32_t address) const {
        return labels_.Kind(static_cast<std::size_t>(address));
    }
    // The register the part names at a data address above its I/O space, or null.
    const DataDefinition* DataName(std::uint32_t address) const;

    char* WriteDestination(char* out, std::int32_t target) const override;
    char* WriteDataAddress(char* out, std::uint16_t address) const override;

    bool numeric = false;  // the entry being written names its destination as a number

private:
    // "avrXXXX" or "subXXXX".
    char* WriteNumbered(char* out, std::int32_t address, bool called) const {
        // The prefix and its NUL, which the digits overwrite: one store of four bytes.
        std::memcpy(out, called ? "sub" : "avr", 4);
        const auto a = static_cast<unsigned>(address);
        return fourDigits_ ? WriteHexOfWidth<4>(out + 3, a) : WriteHexOfWidth<5>(out + 3, a);
    }

    const Labels::View labels_;
    const Labels& owner_;
    const Part& part_;
    bool fourDigits_;
    unsigned addressUnit_;  // of a destination written as a number: words or bytes
    bool namesData_;
};
