// The one memory image of a run: what the input gives each memory of the part,
// read without a fault, with the EEPROM data gathered from where files put it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "byte_reader.h"
#include "elf.h"
#include "input_format.h"
#include "memory_image.h"
#include "symbols.h"

// Where the bytes come from: a file by its name, or standard input.
struct Source {
    std::string name;
    bool standardInput = false;
    // As messages name it.
    std::string Shown() const { return standardInput ? "standard input" : name; }
};

// What the image is for.
struct ImageShape {
    std::uint32_t imageBytes;  // 64 KiB, or the flash of a larger part
    std::uint32_t flashBytes;  // of the part: the image's bytes past them are EEPROM data
    const char* partName;      // for the messages
    bool otherMemories;        // EEPROM, fuses, lock bits, signature at avr-gcc's addresses
};

struct Image {
    // Flash (and past a small part's flash its EEPROM data), which bytes the
    // input gave and one past the highest: the image's length.
    Memory flash;
    // The EEPROM data: the image's bytes past the flash, then the EEPROM records
    // over them (0xFF where neither gives a byte), up to the highest byte given.
    std::vector<std::uint8_t> eeprom;
    SmallMemory fuses, lockBits, signature;
    // What an ELF file says of the program; a symbol file's symbols for other inputs.
    Symbols symbols;

    std::uint32_t length() const { return flash.length; }
    const std::uint8_t* bytes() const { return flash.bytes.data(); }
    // What the words past the image read as: the high byte of the last word of
    // an odd image, the second word of a two-word instruction in the last word.
    // Until then the bytes past the image are unset.
    void FillPastTheEnd(std::uint8_t byte);
};

struct Loaded {
    std::optional<Image> image;  // none after a fault
    std::string message;         // the fault, for the caller to report
};

// An input opened and its format recognised (kAuto: as its first bytes say);
// an ELF file is read and checked whole at once, so that the part it names is
// known before the image that the part shapes is made.
class Input {
public:
    Input(const Source& source, InputFormat format);
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // Why the input cannot be read, empty when it can: it does not open, or an
    // ELF file is not a usable one.
    const std::string& fault() const { return fault_; }
    InputFormat format() const { return format_; }
    const Source& source() const { return source_; }
    // The part an ELF file's device note names; empty for the other formats.
    std::string device() const { return elf_ ? elf_->device : ""; }

    // Has the reader of the format fill an image of that shape; once.
    Loaded Load(const ImageShape& shape);

private:
    Source source_;
    std::unique_ptr<std::FILE, FileCloser> owned_;
    std::FILE* file_;
    ByteReader in_;
    InputFormat format_;
    long long blankLines_ = 0;
    std::optional<ElfFile> elf_;
    std::string fault_;
};

// Opens the source and has the reader of `format` fill an image of that shape.
// Nothing of an input with a fault is kept.
Loaded LoadImage(const Source& source, InputFormat format, const ImageShape& shape);
