#include "memory_image.h"

namespace {

// Stores a byte of a small memory that starts at `start`; false when the
// address lies beyond what it can hold.
bool StoreSmall(SmallMemory& memory, std::uint64_t start, std::uint64_t address,
                std::uint8_t byte) {
    if (address < start || address >= start + smallMemorySize) return false;
    const auto at = static_cast<std::uint32_t>(address - start);
    if (memory.bytes.size() <= at) memory.bytes.resize(at + 1, 0xFF);
    memory.bytes[at] = byte;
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

void MemoryImage::NoteRange(std::uint64_t address, std::uint32_t count) {
    const std::uint64_t end = std::min<std::uint64_t>(address + count, flash.bytes.size());
    if (address >= end) return;
    if (!flashRanges.empty() && flashRanges.back().second == address) {
        flashRanges.back().second = static_cast<std::uint32_t>(end);  // the records run on
    } else {
        flashRanges.emplace_back(static_cast<std::uint32_t>(address),
                                 static_cast<std::uint32_t>(end));
    }
}
