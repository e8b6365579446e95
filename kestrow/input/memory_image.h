// What an input file gives each memory of a part: every reader fills one of
// these, knowing nothing of listings, and nothing of it reaches the listing
// before the whole file has been read without a fault.
#pragma once

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <utility>
#include <vector>

// Where avr-gcc's tools put the other memories in a file of the whole ELF.
inline constexpr std::uint64_t eepromFileAddress = 0x810000;
inline constexpr std::uint64_t fuseFileAddress = 0x820000;
inline constexpr std::uint64_t lockFileAddress = 0x830000;
inline constexpr std::uint64_t signatureFileAddress = 0x840000;
inline constexpr std::uint32_t eepromFileSize = 0x10000;
// The fuses, lock bits and signature of any part fit in this many bytes.
inline constexpr std::uint32_t smallMemorySize = 32;
// Which bytes were given is kept below this address: the image bytes past the
// flash of a part smaller than 64 KiB are EEPROM data.
inline constexpr std::uint32_t watchedSize = 0x10000;

// The bytes a file gives one memory. Which bytes were given is kept from
// `watched` on: the caller asks only of the bytes that are EEPROM data.
struct Memory {
    Memory(std::uint32_t size, std::uint32_t watched_) : bytes(size, 0xFF), watched(watched_) {}

    std::vector<std::uint8_t> bytes;  // erased where no record gives a byte
    std::uint32_t watched;
    std::bitset<watchedSize> given;
    std::uint32_t length = 0;  // one past the highest byte given

    void Store(std::uint32_t at, std::uint8_t byte) {
        bytes[at] = byte;
        if (at >= watched && at < watchedSize) given[at] = true;
        length = std::max(length, at + 1);
    }
    // `count` bytes from `at` on, as Store puts them one at a time.
    void Store(std::uint32_t at, const std::uint8_t* from, std::uint32_t count) {
        if (count == 0) return;
        std::copy_n(from, count, bytes.begin() + at);
        for (std::uint32_t a = std::max(at, watched); a < std::min(at + count, watchedSize); ++a)
            given[a] = true;
        length = std::max(length, at + count);
    }
};

// The bytes a file gave one of the small memories beyond flash and EEPROM.
struct SmallMemory {
    std::vector<std::uint8_t> bytes;  // 0xFF where none was given
    std::uint32_t given = 0;          // bit n: byte n was given
};

struct MemoryImage {
    // An image of `imageBytes` for a part of `flashBytes`; the other memories
    // only when they are asked for.
    MemoryImage(std::uint32_t imageBytes, std::uint32_t flashBytes, bool otherMemories_)
        : flash(imageBytes, flashBytes),
          eeprom(otherMemories_ ? eepromFileSize : 0, 0),
          otherMemories(otherMemories_) {}

    // The byte at an address of the file: the image from 0, the other memories
    // at avr-gcc's addresses. False when no memory holds that address.
    bool Store(std::uint64_t address, std::uint8_t byte) {
        if (address < flash.bytes.size()) {  // nearly every byte of a file
            flash.Store(static_cast<std::uint32_t>(address), byte);
            return true;
        }
        return StoreElsewhere(address, byte);
    }
    // Notes that the file gives `count` bytes from `address` (a record's),
    // where the ranges are asked for.
    void Given(std::uint64_t address, std::uint32_t count) {
        if (keepRanges) NoteRange(address, count);
    }
    bool keepRanges = false;

    // The ranges of flash bytes the file gives, [first, last), as its records came.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> flashRanges;
    Memory flash;
    Memory eeprom;  // the EEPROM records, apart from the image's own EEPROM data
    SmallMemory fuses, lockBits, signature;
    bool otherMemories;

private:
    bool StoreElsewhere(std::uint64_t address, std::uint8_t byte);
    void NoteRange(std::uint64_t address, std::uint32_t count);
};
