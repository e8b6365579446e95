// Small images for the readable listing's tests: the words of the instructions
// they are made of, an ATtiny13 image around them, and kestrow's listing.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support.h"

namespace test_support {

inline std::uint16_t Ldi(unsigned r, unsigned k) {
    return static_cast<std::uint16_t>(0xE000 | (k & 0xF0) << 4 | (r - 16) << 4 | (k & 0x0F));
}
inline std::uint16_t Rjmp(unsigned from, unsigned to) {
    return static_cast<std::uint16_t>(0xC000 | ((to - from - 1) & 0x0FFF));
}
inline std::uint16_t Rcall(unsigned from, unsigned to) {
    return static_cast<std::uint16_t>(0xD000 | ((to - from - 1) & 0x0FFF));
}
inline std::uint16_t LpmZ(unsigned r, bool increment) {
    return static_cast<std::uint16_t>(0x9004 | r << 4 | (increment ? 1 : 0));
}
inline std::uint16_t Adiw(unsigned low, unsigned k) {  // low: 24, 26, 28 or 30
    return static_cast<std::uint16_t>(0x9600 | (k & 0x30) << 2 | (low - 24) / 2 << 4 | (k & 0x0F));
}
inline std::uint16_t Movw(unsigned d, unsigned r) {
    return static_cast<std::uint16_t>(0x0100 | d / 2 << 4 | r / 2);
}
inline std::uint16_t Out(unsigned a, unsigned r) {
    return static_cast<std::uint16_t>(0xB800 | (a & 0x30) << 5 | r << 4 | (a & 0x0F));
}
inline constexpr std::uint16_t nop = 0x0000, ret = 0x9508, reti = 0x9518, lpm = 0x95C8,
                               elpm = 0x95D8;

// An ATtiny13 image: rjmp to `main` at word 0, reti in the other nine vectors,
// then `words` from word 10 on.
inline std::vector<std::uint16_t> Tiny13(unsigned main, const std::vector<std::uint16_t>& words) {
    std::vector<std::uint16_t> image = {Rjmp(0, main)};
    image.resize(10, reti);
    image.insert(image.end(), words.begin(), words.end());
    return image;
}

// kestrow's listing with `args`, which must succeed without a word.
inline std::string Listing(std::vector<std::string> args) {
    args.insert(args.begin(), KESTROW_BINARY);
    const RunResult run = RunProgram(args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    return run.out;
}

}  // namespace test_support
