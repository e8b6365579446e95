// The raw binary reader: every byte as it is, flash from address 0, and the
// size of an input larger than the flash counted whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "binary.h"
#include "read_text.h"

using test_support::ReadText;

namespace {

// The flash of the AT90S8515, and of the ATmega644, which fills the image.
constexpr std::uint32_t flashBytes = 0x2000;
constexpr std::uint32_t largeFlashBytes = 0x10000;

struct Read {
    BinaryRead result;
    MemoryImage memory;
};

Read ReadBinaryText(const std::string& bytes, std::uint32_t flash = flashBytes) {
    return ReadText(bytes, [&](ByteReader& in) {
        Read read{{}, MemoryImage(0x10000, true)};
        read.result = ReadBinary(in, read.memory, flash);
        return read;
    });
}

std::string RandomBytes(std::size_t count) {
    std::mt19937 random(7);
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i) bytes.push_back(static_cast<char>(random()));
    return bytes;
}

}  // namespace

TEST(BinaryReader, EveryByteIsFlashFromAddressZero) {
    const struct {
        const char* why;
        std::string bytes;
        std::uint32_t flash;
    } cases[] = {
        {"nothing", "", flashBytes},
        {"one byte", "\x0C", flashBytes},
        // What a text-mode read would change or stop at.
        {"line ends, Ctrl-Z and NUL", std::string("\r\n\x1A\0\n\r:S", 8), flashBytes},
        {"the whole flash", RandomBytes(flashBytes), flashBytes},
        {"many of the reader's blocks", RandomBytes(largeFlashBytes - 1), largeFlashBytes},
        {"the whole image", RandomBytes(largeFlashBytes), largeFlashBytes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const Read read = ReadBinaryText(c.bytes, c.flash);
        ASSERT_TRUE(read.result.readable);
        EXPECT_EQ(read.result.size, c.bytes.size());
        ASSERT_EQ(read.memory.flash.length, c.bytes.size());
        EXPECT_EQ(std::string(read.memory.flash.bytes.begin(),
                              read.memory.flash.bytes.begin() + c.bytes.size()),
                  c.bytes);
        EXPECT_EQ(read.memory.flash.given.count(), c.bytes.size());
        EXPECT_EQ(read.memory.eeprom.length, 0u);
    }
}

TEST(BinaryReader, AnInputLargerThanTheFlashIsCountedWhole) {
    for (const std::size_t size : {std::size_t{flashBytes} + 1, std::size_t{1} << 20}) {
        SCOPED_TRACE(size);
        const std::string bytes = RandomBytes(size);
        const Read read = ReadBinaryText(bytes);
        ASSERT_TRUE(read.result.readable);
        EXPECT_EQ(read.result.size, size);
        // Only the flash is kept: nothing becomes EEPROM data of the image.
        EXPECT_EQ(read.memory.flash.length, flashBytes);
        EXPECT_EQ(std::string(read.memory.flash.bytes.begin(),
                              read.memory.flash.bytes.begin() + flashBytes),
                  bytes.substr(0, flashBytes));
        EXPECT_EQ(read.memory.flash.given.count(), flashBytes);
        EXPECT_FALSE(read.memory.flash.given.test(flashBytes));
    }
}
