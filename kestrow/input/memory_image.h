// What an input file gives each memory of a part: every reader fills one of
// these, knowing nothing of listings, and nothing of it reaches the listing
// before the whole file has been read without a fault.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "address_set.h"
#include "left_as_they_come.h"

// Where avr-gcc's tools put the other memories in a file of the whole ELF.
inline constexpr std::uint64_t eepromFileAddress = 0x810000;
inline constexpr std::uint64_t fuseFileAddress = 0x820000;
inline constexpr std::uint64_t lockFileAddress = 0x830000;
inline constexpr std::uint64_t signatureFileAddress = 0x840000;
inline constexpr std::uint32_t eepromFileSize = 0x10000;
// The fuses, lock bits and signature of any part fit in this many bytes.
inline constexpr std::uint32_t smallMemorySize = 32;
// The bytes a file gives one memory, and which it gives: as large as the
// memory, whatever the number and order of the records that give them. The
// bytes up to the highest one given are defined, erased (0xFF) where no record
// gives one; `padding` bytes more stand behind the memory for the reader of
// its words, which sets them (see Image::FillPastTheEnd).
struct Memory {
    explicit Memory(std::uint32_t size_, std::uint32_t padding = 0)
        : bytes(size_ + padding), given(size_), size(size_) {}

    std::vector<std::uint8_t, LeftAsTheyCome<std::uint8_t>> bytes;
    AddressSet given;
    std::uint32_t size;        // the bytes a file may give
    std::uint32_t length = 0;  // one past the highest byte given

    void Store(std::uint32_t at, std::uint8_t byte) {
        Reach(at);
        bytes[at] = byte;
        given.set(at);
        length = std::max(length, at + 1);
    }
    // `count` bytes from `at` on, as Store puts them one at a time.
    void Store(std::uint32_t at, const std::uint8_t* from, std::uint32_t count) {
        if (count == 0) return;
        Reach(at);
        std::copy_n(from, count, bytes.begin() + at);
        given.set(at, std::size_t{at} + count);
        length = std::max(length, at + count);
    }

private:
    // The bytes no record gave between the highest so far and `at` are erased.
    void Reach(std::uint32_t at) {
        if (at > length) std::fill(bytes.begin() + length, bytes.begin() + at, std::uint8_t{0xFF});
    }
};

// The bytes a file gave one of the small memories beyond flash and EEPROM.
struct SmallMemory {
    std::vector<std::uint8_t> bytes;  // 0xFF where none was given
    std::uint32_t given = 0;          // bit n: byte n was given
};

struct MemoryImage {
    // An image of `imageBytes`, with room behind it for the second word of a
    // two-word instruction in its last word; the other memories only when they
    // are asked for.
    MemoryImage(std::uint32_t imageBytes, bool otherMemories_)
        : flash(imageBytes, 2),
          eeprom(otherMemories_ ? eepromFileSize : 0),
          otherMemories(otherMemories_) {}

    // The byte at an address of the file: the image from 0, the other memories
    // at avr-gcc's addresses. False when no memory holds that address.
    bool Store(std::uint64_t address, std::uint8_t byte) {
        if (address < flash.size) {  // nearly every byte of a file
            flash.Store(static_cast<std::uint32_t>(address), byte);
            return true;
        }
        return StoreElsewhere(address, byte);
    }
    // `count` bytes from `address` on, each where Store puts it; all at once
    // where they lie in the image, as nearly all do. The first address that no
    // memory holds, if one does not.
    std::optional<std::uint64_t> Store(std::uint64_t address, const std::uint8_t* from,
                                       std::uint32_t count) {
        if (address + count <= flash.size) {
            flash.Store(static_cast<std::uint32_t>(address), from, count);
            return std::nullopt;
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            if (!Store(address + i, from[i])) return address + i;
        }
        return std::nullopt;
    }
    // The addresses that hold a memory, for a message about one that does not:
    // "the image 0x0-0xFFFF, EEPROM 0x810000-0x81FFFF, ...".
    std::string Limits() const;

    Memory flash;
    Memory eeprom;  // the EEPROM records, apart from the image's own EEPROM data
    SmallMemory fuses, lockBits, signature;
    bool otherMemories;

private:
    bool StoreElsewhere(std::uint64_t address, std::uint8_t byte);
};
