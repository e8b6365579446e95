/*
 * Handles the part of an image outside flash: routes a byte to EEPROM, fuses, lock bits or
 * signature by its file address, and words the address ranges for a message. Both depend on
 * otherMemories, without which flash is the sole memory.
 */
#include "memory_image.h"

#include <cstdio>

namespace {

// Stores a byte of a small memory that starts at `start`; false when the
// address lies beyond what it can hold.
bool StoreSmall(SmallMemory& memory, std::uint64_t start, std::uint64_t address,
                std::uint8_t byte) {
    if (address < start || address >= start + smallMemorySize) return false;
    const auto at = static_cast<std::uint32_t>(address - start);
    // Grows only as far as the highest byte given, with gaps erased: a first byte at start + 2
    // makes three bytes, 0xFF, 0xFF and the byte, and sets given to 4.
    if (memory.bytes.size() <= at) memory.bytes.resize(at + 1, 0xFF);
    memory.bytes[at] = byte;
    // The range check keeps at below 32, so the shift stays within the 32-bit mask.
    memory.given |= 1u << at;
    return true;
}

}  // namespace

bool MemoryImage::StoreElsewhere(std::uint64_t address, std::uint8_t byte) {
    if (!otherMemories) return false;
    if (address >= eepromFileAddress && address < eepromFileAddress + eepromFileSize) {
        eeprom.Store(static_cast<std::uint32_t>(address - eepromFileAddress), byte);
        return true;
    }
    return StoreSmall(fuses, fuseFileAddress, address, byte) ||
           StoreSmall(lockBits, lockFileAddress, address, byte) ||
           StoreSmall(signature, signatureFileAddress, address, byte);
}

std::string MemoryImage::Limits() const {
    char limits[200];
    std::snprintf(limits, sizeof limits, "the image 0x0-0x%X",
                  static_cast<unsigned>(flash.size - 1));
    std::string text = limits;
    if (!otherMemories) return text;
    const struct {
        const char* name;
        std::uint64_t start, size;
    } others[] = {{"EEPROM", eepromFileAddress, eepromFileSize},
                  {"fuses", fuseFileAddress, smallMemorySize},
                  {"lock bits", lockFileAddress, smallMemorySize},
                  {"signature", signatureFileAddress, smallMemorySize}};
    for (const auto& m : others) {
        std::snprintf(limits, sizeof limits, ", %s 0x%llX-0x%llX", m.name,
                      static_cast<unsigned long long>(m.start),
                      static_cast<unsigned long long>(m.start + m.size - 1));
        text += limits;
    }
    return text;
}
