// Decoding words in the tests exactly as the decode pass does: offer them to
// the registry in order and take the first decoder that accepts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "instruction.h"
#include "registry.h"
#include "support/hex_file.h"

namespace decoder_test {

inline constexpr std::uint16_t kAt90s8515Mask = 0x0FFF;
inline constexpr std::uint16_t kAtmega161Mask = 0x1FFF;

struct Decoded {
    std::string line;
    std::int32_t target = -1;
    std::size_t position = 0;       // registry index of the accepting decoder
    std::int32_t addressMoved = 0;  // how far Decode moved the address
    std::int32_t pointerMoved = 0;  // and the word pointer, in words
};

// The words as flash bytes, low byte first.
using test_support::Bytes;

// Decodes the instruction at `word`; a catch-all ends the registry, so one
// decoder always accepts.
inline Decoded DecodeAt(const DecoderList& decoders, WordPointer word, std::int32_t address) {
    Decoded result;
    for (std::size_t i = 0; i < decoders.size(); ++i) {
        std::int32_t a = address;
        WordPointer p = word;
        if (!decoders[i]->Decode(a, p)) continue;
        result.line = decoders[i]->Result(result.target);
        result.position = i;
        result.addressMoved = a - address;
        result.pointerMoved = static_cast<std::int32_t>((p - word) / 2);
        break;
    }
    return result;
}

// Decodes `words` as if they stood at word address `address`. Two trailing
// words of 0xFFFF give a two-word form its second word when the caller gives
// none, and show if a decoder reads further than it should.
inline Decoded DecodeWords(const DecoderList& decoders, std::vector<std::uint16_t> words,
                           std::int32_t address) {
    words.push_back(0xFFFF);
    words.push_back(0xFFFF);
    const std::vector<std::uint8_t> image = Bytes(words);
    return DecodeAt(decoders, image.data(), address);
}

struct PassLine {
    std::int32_t address;
    std::string line;
    std::int32_t target;
};

// The decode pass over `words` from word address 0: one line per instruction,
// a two-word form taking its second word with it.
inline std::vector<PassLine> DecodePass(const DecoderList& decoders,
                                        const std::vector<std::uint16_t>& words) {
    std::vector<std::uint16_t> padded = words;
    padded.push_back(0);  // the second word of a two-word form in the last word
    const std::vector<std::uint8_t> image = Bytes(padded);
    std::vector<PassLine> lines;
    WordPointer word = image.data();
    std::int32_t address = 0;
    while (address < static_cast<std::int32_t>(words.size())) {
        const Decoded d = DecodeAt(decoders, word, address);
        lines.push_back({address, d.line, d.target});
        address += 1 + d.addressMoved;
        word += 2 * (1 + d.pointerMoved);
    }
    return lines;
}

}  // namespace decoder_test
