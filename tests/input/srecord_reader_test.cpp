// The S-record reader: one message per malformed file, naming the right line,
// and each record's bytes at its address in the memory it belongs to. The
// records were checked with srec_cat, which reads every sound one here alike.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "read_text.h"
#include "srecord.h"

using test_support::ReadText;
using test_support::SmallPartImage;

namespace {

// Pairs the reader's verdict with the memory it filled, so that a test can check both after the
// scratch file is gone. Each call of ReadSRecordText makes a new one, and no bytes carry over from
// one case to the next.
struct Read {
    ReadResult result;
    MemoryImage memory;
};

// ReadText writes the text to a scratch file and hands the lambda a reader on it. The image has to
// be built inside the lambda and returned by value, because the reader, the open file and its
// directory end with that call. With otherMemories false the image covers the flash addresses
// alone.
Read ReadSRecordText(const std::string& text, bool otherMemories = true) {
    return ReadText(text, [&](ByteReader& in) {
        Read read{{}, SmallPartImage(otherMemories)};
        read.result = ReadSRecords(in, read.memory);
        return read;
    });
}

// Stands in front of the fault text in each expected message; the tables add only the reason and
// the line number.
const std::string e = "Syntax error in S-record file: ";
// 12 34 at address 0 as S1, S2 and S3 records.
const std::string s1 = "S10500001234B4\n";
// Each further address byte raises the byte count by one and so lowers the checksum by one. The
// checksum is the complement of the low byte of the sum: 05+12+34 = 4B gives B4 for S1, 06 gives
// B3 here and 07 gives B2 for S3.
const std::string s2 = "S2060000001234B3\n";
const std::string s3 = "S307000000001234B2\n";
// Its seven data bytes carry address 0, the same as the data records above, so a reader that
// stored headers would spoil the flash bytes the tests look at.
const std::string header = "S00A00006B657374726F77E6\n";  // "kestrow"
// Byte count 3 covers two address bytes and the checksum: ~03 = FC.
const std::string end = "S9030000FC\n";
// Far longer than the 510 digits that the largest byte count, 255, can announce, so these lines
// test input that no sound record could need.
const std::size_t megabyte = 1 << 20;

}  // namespace

// Where a line has several faults, the table fixes which one is reported. A bad character after a
// megabyte of digits wins over the excess length, and the excess length wins over a byte count of
// 00 that is too small for S1. The records with a wrong byte count have a right checksum
// (S9040000AA51: 04+AA = AE, complement 51), so that the count alone can be what stops them.
TEST(SRecordReader, MalformedFilesGetTheirOneMessageWithTheLineNumber) {
    const struct {
        const char* why;
        // A std::string and not a char pointer, since one case holds a zero byte in the middle,
        // which would cut a C string short.
        std::string contents;
        std::string message;
    } cases[] = {
        {"no S", "hello\n", e + "No record mark found. Line #1"},
        {"a blank before the S", " " + s1, e + "No record mark found. Line #1"},
        {"a lower-case s", "s10500001234B4\n", e + "No record mark found. Line #1"},
        {"a line of blanks", s1 + " \t\n", e + "No record mark found. Line #2"},
        {"empty lines still count", "\n\n" + s1 + "xyz\n", e + "No record mark found. Line #4"},
        {"Ctrl-Z after the last line is a line of its own", s1 + "\x1A",
         e + "No record mark found. Line #2"},
        {"S4, which the format reserves", "S4030000FC\n", e + "Unknown record type. Line #1"},
        {"a letter as the type", s1 + "SX030000FC\n", e + "Unknown record type. Line #2"},
        {"S alone", s1 + "S\n", e + "No byte count. Line #2"},
        {"a type without digits", "S1\n", e + "No byte count. Line #1"},
        {"a byte count alone", "S103\n", e + "Record shorter than its byte count. Line #1"},
        {"a zero byte is no end of the file", s1 + std::string(1, '\0') + end,
         e + "No record mark found. Line #2"},
        {"half a byte count at the end of the file", "S10", e + "No byte count. Line #1"},
        {"a digit short", "S10500001234B\n", e + "Record shorter than its byte count. Line #1"},
        {"cut off at the end of the file", s1 + "S1050000123",
         e + "Record shorter than its byte count. Line #2"},
        {"a byte too many", "S10500001234B4FF\n", e + "Record longer than its byte count. Line #1"},
        {"a digit too many", "S10500001234B40\n", e + "Record longer than its byte count. Line #1"},
        {"a megabyte of digits", s1 + "S1" + std::string(megabyte, '0') + "\n",
         e + "Record longer than its byte count. Line #2"},
        {"a letter among the digits", "S1050000zz34B4\n",
         e + "Characters found which are not allowed. Line #1"},
        {"a blank between the pairs", "S10500001234 B4\n",
         e + "Characters found which are not allowed. Line #1"},
        {"a blank at the end", "S10500001234B4 \n",
         e + "Characters found which are not allowed. Line #1"},
        {"a carriage return at the end of the file", "S10500001234B4\r",
         e + "Characters found which are not allowed. Line #1"},
        {"a carriage return before carriage return and line feed", "S10500001234B4\r\r\n",
         e + "Characters found which are not allowed. Line #1"},
        {"a bad character after a megabyte of digits", "S1" + std::string(megabyte, '0') + "G\n",
         e + "Characters found which are not allowed. Line #1"},
        {"a data record without room for its address and checksum", "S10200FD\n",
         e + "Byte count too small for the record type. Line #1"},
        {"an S3 record with a 16-bit address", "S304000000FB\n",
         e + "Byte count too small for the record type. Line #1"},
        {"an end record without its checksum", "S90200FD\n",
         e + "Byte count too small for the record type. Line #1"},
        {"an end record with data", s1 + "S9040000AA51\n",
         e + "Byte count too large for the record type. Line #2"},
        {"a count record with data", s1 + "S504000155A5\n",
         e + "Byte count too large for the record type. Line #2"},
        {"bad checksum", "S10500001234B5\n", e + "Bad checksum. Line #1"},
        {"a header with a bad checksum", "S00A00006B657374726F77E7\n", e + "Bad checksum. Line #1"},
        {"an end record with a bad checksum", s1 + "S9030000FD\n", e + "Bad checksum. Line #2"},
        {"lines after the end record are read", s1 + end + "S10500001234B5\n",
         e + "Bad checksum. Line #3"},
        {"a checksum in lower-case digits", "S10500001234b5\n", e + "Bad checksum. Line #1"},
        {"each carriage return and line feed ends one line", "\r\n\r\nS10500001234B4\r\nxyz\r\n",
         e + "No record mark found. Line #4"},
        {"a megabyte of empty lines", std::string(megabyte, '\n') + "xyz\n",
         e + "No record mark found. Line #1048577"},
    };
    // The checks in this loop are EXPECTs, so one wrong message doesn't hide the results of the
    // cases after it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const Read read = ReadSRecordText(c.contents);
        EXPECT_EQ(read.result.kind, ReadResult::Kind::kFault);
        EXPECT_EQ(read.result.fault, c.message);
    }
}

// All layouts must load the same two bytes, 12 34 at address 0, so one set of checks serves the
// whole table. A new case has to keep to that, whatever other records it adds.
TEST(SRecordReader, AcceptsTheLayoutsOfRealFiles) {
    const struct {
        const char* why;
        std::string contents;
    } cases[] = {
        {"line feeds", s1 + end},
        {"carriage return and line feed", "S10500001234B4\r\nS9030000FC\r\n"},
        {"no final line end", s1 + "S9030000FC"},
        {"empty lines", "\n" + s1 + "\n\n" + end + "\n"},
        {"a header first", header + s1 + end},
        {"a header without data", "S0030000FC\n" + s1 + end},
        {"lower-case digits", "S10500001234b4\n"},
        {"no end record", s1},
        {"a 24-bit address and its end record", s2 + "S804000000FB\n"},
        {"a 32-bit address and its end record", s3 + "S70500000000FA\n"},
        {"a 16-bit record count", header + s1 + "S5030001FB\n" + end},
        {"a 24-bit record count", s1 + "S604000001FA\n" + end},
        {"a record count before any data", "S5030000FC\n" + s1},
        {"a header in the middle", s1 + header},
        {"a data record without data", s1 + "S1030010EC\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const Read read = ReadSRecordText(c.contents);
        // Ends the whole test on a fault, before the bytes of an image that was not loaded are
        // looked at, and prints the reader's message.
        ASSERT_EQ(read.result.kind, ReadResult::Kind::kRead) << read.result.fault;
        // Also shows what must not count as data: the seven bytes of a header, and the S1 record
        // at 0x10 that has no data and so must not stretch the length to 0x10.
        EXPECT_EQ(read.memory.flash.length, 2u);
        EXPECT_EQ(read.memory.flash.bytes[0], 0x12);
        EXPECT_EQ(read.memory.flash.bytes[1], 0x34);
    }
}

// The record count is of the data records from the start of the file, all
// three kinds together.
TEST(SRecordReader, CountRecordsCountTheDataRecordsBeforeThem) {
    // A count record doesn't reset the count: after s1, a count of 1, and s3, the next count must
    // be 2. The faulty cases have right checksums, so only the number is wrong, and they cover
    // both "1 data record" and the plural after 0 and 3.
    const struct {
        const char* why;
        std::string contents;
        std::string message;  // empty when the file is sound
    } cases[] = {
        {"one of each kind", s1 + s2 + "S604000002F9\n", ""},
        {"a later count counts from the start", s1 + "S5030001FB\n" + s3 + "S5030002FA\n", ""},
        {"one too many", s1 + "S5030002FA\n",
         e + "Record count 2 does not match the 1 data record before it. Line #2"},
        {"none before it", header + "S5030001FB\n" + s1,
         e + "Record count 1 does not match the 0 data records before it. Line #2"},
        {"a 24-bit count one short", s1 + s1 + s1 + "S604000002F9\n",
         e + "Record count 2 does not match the 3 data records before it. Line #4"},
        {"the header is no data record", header + s1 + "S5030002FA\n",
         e + "Record count 2 does not match the 1 data record before it. Line #3"},
    };
    // The expected kind follows from the message: an empty one means the file must load. Comparing
    // the fault as well makes sure that a sound file leaves no message behind.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const Read read = ReadSRecordText(c.contents);
        EXPECT_EQ(read.result.kind,
                  c.message.empty() ? ReadResult::Kind::kRead : ReadResult::Kind::kFault);
        EXPECT_EQ(read.result.fault, c.message);
    }
}

// One file mixes S1, S2 and S3 records, so the memory must be chosen by the address and not by the
// record type: EEPROM data comes in an S2 record here, and flash data in all three.
TEST(SRecordReader, EachAddressSizePutsItsBytesInTheirMemory) {
    // 56 at 0x10, 56 at 0x1000, 78 at 0x2000 (past the 8 KiB of flash: EEPROM
    // data of the image), AA BB at EEPROM address 0, then the fuses, the lock
    // bits and the signature where avr-objcopy puts them.
    const Read read = ReadSRecordText(
        "S10400105695\nS2050010005694\nS306000020007861\nS206810000AABB13\n"
        "S30800820000E2D9FDBD\nS30600830000FC7A\nS308008400001E950FB1\nS70500000000FA\n");
    ASSERT_EQ(read.result.kind, ReadResult::Kind::kRead) << read.result.fault;
    const MemoryImage& m = read.memory;
    // The length is one past the highest address given, 0x2000 + 1, and not the number of bytes
    // loaded, which is 3.
    EXPECT_EQ(m.flash.length, 0x2001u);
    EXPECT_EQ(m.flash.bytes[0x10], 0x56);
    EXPECT_EQ(m.flash.bytes[0x1000], 0x56);
    EXPECT_EQ(m.flash.bytes[0x2000], 0x78);
    // A gap between records reads as 0xFF, the state of erased flash. The value can't tell a gap
    // from a loaded 0xFF, so the given bits checked below have to.
    EXPECT_EQ(m.flash.bytes[0x11], 0xFF);
    EXPECT_TRUE(m.flash.given.test(0x2000));
    EXPECT_TRUE(m.flash.given.test(0x1000));
    EXPECT_FALSE(m.flash.given.test(0x11));
    EXPECT_EQ(m.flash.given.count(), 3u);
    // Addresses within the EEPROM start from its own base: 0x810000 becomes byte 0.
    EXPECT_EQ(m.eeprom.length, 2u);
    EXPECT_EQ(m.eeprom.bytes[0], 0xAA);
    EXPECT_EQ(m.eeprom.bytes[1], 0xBB);
    EXPECT_EQ(m.fuses.bytes, (std::vector<std::uint8_t>{0xE2, 0xD9, 0xFD}));
    EXPECT_EQ(m.lockBits.bytes, std::vector<std::uint8_t>{0xFC});
    EXPECT_EQ(m.signature.bytes, (std::vector<std::uint8_t>{0x1E, 0x95, 0x0F}));
    // One bit for each signature byte that the file supplied: bytes 0, 1 and 2 make binary 111,
    // which is 7.
    EXPECT_EQ(m.signature.given, 7u);
}

// The address in the message is that of the first byte without a place, not the start of the
// record. Two bytes at 0xFFFF fault at 0x10000, and two at 0x82001F fault at 0x820020. For the
// record at 0xFFFFFFFF it is the first byte already; its second would come round to 0 if the
// address wrapped in 32 bits.
TEST(SRecordReader, AddressesPastTheMemoriesAreFaults) {
    const std::string limits =
        "(the image 0x0-0xFFFF, EEPROM 0x810000-0x81FFFF, fuses 0x820000-0x82001F, "
        "lock bits 0x830000-0x83001F, signature 0x840000-0x84001F)";
    const struct {
        const char* why;
        std::string contents;
        // Without the other memories an EEPROM address is out of range too, and the message then
        // lists the image range alone.
        bool otherMemories;
        std::string message;
    } cases[] = {
        {"a record running past the image", "S105FFFF556641\n", true,
         e + "Address 0x10000 lies beyond the memories " + limits + ". Line #1"},
        {"just before the EEPROM", s1 + "S20580FFFF5527\n", true,
         e + "Address 0x80FFFF lies beyond the memories " + limits + ". Line #2"},
        {"a record running past the fuses", "S3070082001FAABBF2\n", true,
         e + "Address 0x820020 lies beyond the memories " + limits + ". Line #1"},
        {"past the signature", "S30600850000551F\n", true,
         e + "Address 0x850000 lies beyond the memories " + limits + ". Line #1"},
        {"the top of the 32-bit addresses", "S307FFFFFFFFAABB97\n", true,
         e + "Address 0xFFFFFFFF lies beyond the memories " + limits + ". Line #1"},
        {"EEPROM without the other memories", "S206810000AABB13\n", false,
         e + "Address 0x810000 lies beyond the memories (the image 0x0-0xFFFF). Line #1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const Read read = ReadSRecordText(c.contents, c.otherMemories);
        EXPECT_EQ(read.result.kind, ReadResult::Kind::kFault);
        EXPECT_EQ(read.result.fault, c.message);
    }
    // The last EEPROM address is none of them.
    const Read last = ReadSRecordText("S20581FFFF4239\n");
    // The end of the range is inclusive. The length is then 0x10000, which no longer fits in 16
    // bits.
    ASSERT_EQ(last.result.kind, ReadResult::Kind::kRead) << last.result.fault;
    EXPECT_EQ(last.memory.eeprom.length, 0x10000u);
    EXPECT_EQ(last.memory.eeprom.bytes[0xFFFF], 0x42);
}

TEST(SRecordReader, TheLongestRecordLoadsAndOneDigitMoreDoesNot) {
    // 252 bytes 01..FC at address 0: with the address and the checksum, 255.
    std::string record = "S1FF0000";
    // Starts with the byte count FF; the two address bytes are zero and add nothing.
    unsigned sum = 0xFF;
    // Two digits and the terminating zero. The values stay below 0x100, so snprintf doesn't cut
    // them.
    char pair[3];
    for (unsigned b = 1; b <= 252; ++b) {
        std::snprintf(pair, sizeof pair, "%02X", b);
        record += pair;
        sum += b;
    }
    // The sum is 0x7D85, so the checksum is 7A. Without the mask the complement would print as
    // eight digits, and the buffer would keep just the leading FF.
    std::snprintf(pair, sizeof pair, "%02X", ~sum & 0xFF);
    record += pair;

    const Read read = ReadSRecordText(record + "\n");
    ASSERT_EQ(read.result.kind, ReadResult::Kind::kRead) << read.result.fault;
    EXPECT_EQ(read.memory.flash.length, 252u);
    // Address b - 1 holds b, so a byte lost or moved anywhere in the record shows.
    for (unsigned b = 1; b <= 252; ++b) EXPECT_EQ(read.memory.flash.bytes[b - 1], b);

    // The byte count is at its largest, FF, so the extra digit can't be covered by a higher one.
    EXPECT_EQ(ReadSRecordText(record + "0\n").result.fault,
              e + "Record longer than its byte count. Line #1");
}

TEST(SRecordReader, CarriageReturnAndLineFeedMayFallInDifferentReadBlocks) {
    // Whatever power of two the reader's blocks are, one of these puts the
    // pair, or the line after it, on a block boundary; the empty lines before
    // the record move it there.
    for (std::size_t boundary = 1 << 8; boundary <= 1 << 17; boundary *= 2) {
        // For a boundary at 256 the carriage return goes to 254, 255, 256 and 257. At 254 the next
        // line starts the new block, at 255 the pair is split, at 256 the pair starts the block,
        // and at 257 the record's last digit does.
        for (std::size_t crAt = boundary - 2; crAt <= boundary + 1; ++crAt) {
            SCOPED_TRACE("carriage return at " + std::to_string(crAt));
            // The smallest crAt is 254, so the unsigned subtraction can't go below zero. The
            // record then fills the 14 places before crAt.
            const std::string emptyLines(crAt - 14, '\n');  // the record has 14 characters
            const Read read = ReadSRecordText(emptyLines + "S10500001234B4\r\nS9030000FC\r\n");
            // A carriage return taken for part of the line at a block's edge would give a fault
            // here, as a stray one does in the table of malformed files.
            ASSERT_EQ(read.result.kind, ReadResult::Kind::kRead) << read.result.fault;
            EXPECT_EQ(read.memory.flash.length, 2u);
            EXPECT_EQ(read.memory.flash.bytes[1], 0x34);
        }
    }
}
