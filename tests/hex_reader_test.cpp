// The strict Intel HEX reader: one message per malformed file, naming the
// right line, and nothing of a faulty file reaching the image.
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <bitset>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "image.h"
#include "support.h"

using test_support::TempDir;

namespace {

// What the input stage makes of a HEX file for the AT90S8515: an image of
// 64 KiB whose bytes past 8 KiB are EEPROM data.
struct Load {
    // Taken from whether LoadImage returned an image, so `ok` and `image` agree in every Load that
    // LoadFile fills.
    bool ok = false;
    // Empty after a successful load: LoadFile copies the message only on failure, and adds the
    // line feed that the expected strings end with.
    std::string messages;        // the fault, as the listing prints it
    std::optional<Image> image;  // none after a fault

    // Gives 0 when there is no image, so the tests of faulty files can compare the length without
    // looking at `image` first.
    std::uint32_t length() const { return image ? image->length() : 0; }
    // Needs an image: unlike length(), it dereferences the optional without a check. Tests look at
    // `ok` before they index.
    std::uint8_t operator[](std::size_t at) const { return image->flash.bytes[at]; }
};

// With both options off, data past 0xFFFF is a fault and "-" is an ordinary file name.
struct Options {
    bool otherMemories = false;  // EEPROM, fuses, lock bits, signature at avr-gcc's addresses
    bool dashIsStandardInput = false;
};

// Runs one file through LoadImage and flattens the result for the tests. Either `messages` is
// filled and `image` is empty, or the other way round.
Load LoadFile(const std::string& path, const Options& options = {}) {
    // Both conditions must hold: the option alone leaves other paths as files, and "-" without the
    // option is opened as a file of that name.
    const Source source{path, options.dashIsStandardInput && path == "-"};
    // The limits are those of an AT90S8515: 0x10000 bytes of image, of which the first 0x2000 are
    // flash. The address faults expected below, such as 0x10000>0xFFFF, follow from the first
    // number.
    Loaded loaded = LoadImage(source, InputFormat::kIntelHex,
                              {0x10000, 0x2000, "AT90S8515", options.otherMemories});
    Load load;
    load.ok = loaded.image.has_value();
    if (!load.ok) load.messages = loaded.message + "\n";
    load.image = std::move(loaded.image);
    return load;
}

// Writes the text to a file of its own, so cases don't see each other's input. `dir` lives until
// LoadFile has returned, and the Load holds its image by value, so nothing in it depends on the
// file afterwards.
Load LoadText(const std::string& contents, const Options& options = {}) {
    TempDir dir;
    return LoadFile(dir.Write("image.hex", contents), options);
}

// The one switch admits fuses, lock bits and signature as well as EEPROM records.
const Options KeepEepromRecords{.otherMemories = true};

// Far longer than any record: such lines are still counted and checked.
const std::size_t megabyte = 1 << 20;

// No data, address 0, type 01. The checksum makes the bytes sum to zero modulo 256: 0x01 + 0xFF =
// 0x100.
const std::string endRecord = ":00000001FF\n";
// Extended linear address 0x0081: the EEPROM of a combined file.
const std::string eepromBase = ":02000004008179\n";

}  // namespace

// The table also fixes which fault wins when a line has several. "@@##" has bad characters but is
// reported for its missing colon; ":0G" is reported for the character, not its length;
// ":0300000201000000" has a wrong checksum too but is reported for the length of its address
// record; ":02FFFF00AABB00" is reported for the address before the checksum. Reordering the
// reader's checks changes these messages.
TEST(HexReader, MalformedFilesGetTheirOneMessageWithTheLineNumber) {
    const std::string e = "Syntax error in HEX-File: ";
    const struct {
        const char* why;
        // A std::string because some contents hold a NUL, which needs an explicit count: 4
        // characters up to and including the NUL plus 9 after it make 13. Literals are split after
        // \0 and \x1A because the digits that follow would otherwise be read as part of the
        // escape.
        std::string contents;
        std::string message;
    } cases[] = {
        {"no colon", "hello\n", e + "No record mark found. Line #1\n"},
        {"only blanks and tabs", " \t \n", e + "No record mark found. Line #1\n"},
        {"empty lines still count", "\n\n\nabc\n", e + "No record mark found. Line #4\n"},
        {"no colon before bad characters", "@@##\n", e + "No record mark found. Line #1\n"},
        {"bad character", ":10000000zz\n", e + "Characters found which are not allowed. Line #1\n"},
        {"bad character before length", ":0G\n",
         e + "Characters found which are not allowed. Line #1\n"},
        {"second colon", ":00:000001FF\n", e + "Characters found which are not allowed. Line #1\n"},
        {"NUL after the colon",
         std::string(":00\0"
                     "000001FF\n",
                     13),
         e + "Characters found which are not allowed. Line #1\n"},
        {"high byte after the colon", ":00000001FF\xC3\n",
         e + "Characters found which are not allowed. Line #1\n"},
        {"carriage return inside a line", ":0000\r0001FF\n",
         e + "Characters found which are not allowed. Line #1\n"},
        {"one digit", ":1\n", e + "Length error. Line #1\n"},
        {"one digit among blanks", endRecord + ":  F \n", e + "Length error. Line #2\n"},
        {"count does not match", ":0100000000\n", e + "Data record length error. Line #1\n"},
        {"too many digits", ":00000000000\n", e + "Data record length error. Line #1\n"},
        {"lower-case end record is checked like any record", ":00000001f\n",
         e + "Data record length error. Line #1\n"},
        {"past the end of the image", ":02FFFF00AABB9B\n",
         e + "Address position found is to big 0x10000>0xFFFF. Line #1\n"},
        {"address before checksum", ":02FFFF00AABB00\n",
         e + "Address position found is to big 0x10000>0xFFFF. Line #1\n"},
        {"bad checksum", ":0100000001FF\n", e + "Bad checksum. Line #1\n"},
        {"lines after the end record are read", endRecord + ":0100000001FF\n",
         e + "Bad checksum. Line #2\n"},
        {"extended linear address past 64 KiB", ":020000040001F9\n:0100000055AA\n",
         e + "Address position found is to big 0x10000>0xFFFF. Line #2\n"},
        {"EEPROM at 0x810000 in a combined file",
         ":020000040081"
         "79\n:0100000055AA\n",
         e + "Address position found is to big 0x810000>0xFFFF. Line #2\n"},
        {"a 999-character line is one line", ":" + std::string(988, ' ') + "00000001FF\n\nxyz\n",
         e + "No record mark found. Line #3\n"},
        {"Ctrl-Z after the last line is a line of its own", ":020000001234B8\n\x1A",
         e + "No record mark found. Line #2\n"},
        {"Ctrl-Z inside a record",
         ":02000000\x1A"
         "1234B8\n",
         e + "Characters found which are not allowed. Line #1\n"},
        {"carriage return at the end of the file", ":00000001FF\r",
         e + "Characters found which are not allowed. Line #1\n"},
        {"carriage return before carriage return and line feed", ":00000001FF\r\r\n",
         e + "Characters found which are not allowed. Line #1\n"},
        {"each carriage return and line feed ends one line", "\r\n\r\n:00000001FF\r\nxyz\r\n",
         e + "No record mark found. Line #4\n"},
        {"extended segment address with a bad checksum", ":020000020100FF\n:020000001234B8\n",
         e + "Bad checksum. Line #1\n"},
        // Of another length they would move the data after them elsewhere.
        {"extended linear address of four bytes", ":0400000400010000F7\n:0100000055AA\n",
         e + "Extended address record length error. Line #1\n"},
        {"extended segment address of three bytes", endRecord + ":0300000201000000\n",
         e + "Extended address record length error. Line #2\n"},
        {"extended linear address without bytes", ":00000004FC\n",
         e + "Extended address record length error. Line #1\n"},
        {"extended linear address with a bad checksum", endRecord + ":020000040000FB\n",
         e + "Bad checksum. Line #2\n"},
        {"the checksum of an address record covers its type", ":020000020100FD\n",
         e + "Bad checksum. Line #1\n"},
        {"a bad character after a megabyte of digits", ":" + std::string(megabyte, '0') + "G\n",
         e + "Characters found which are not allowed. Line #1\n"},
        {"a megabyte of digits", endRecord + ":" + std::string(megabyte, '0') + "\n",
         e + "Data record length error. Line #2\n"},
        {"a megabyte of text before the record mark",
         endRecord + std::string(megabyte, 'x') + ":0G\n",
         e + "Characters found which are not allowed. Line #2\n"},
        {"lines after a megabyte line keep their numbers",
         ":" + std::string(megabyte, ' ') + "\n\n" + std::string(megabyte, 'x') + "\n",
         e + "No record mark found. Line #3\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const Load load = LoadText(c.contents);
        EXPECT_FALSE(load.ok);
        // Comparing the whole text, not searching in it, also proves that no second message
        // follows the first.
        EXPECT_EQ(load.messages, c.message);
        EXPECT_EQ(load.length(), 0u);
    }
}

// Here the fault is in reaching the bytes, so the message carries the path and no line number.
TEST(HexReader, FilesThatCannotBeReadAreReportedByName) {
    TempDir dir;
    const std::string missing = dir.Path("missing.hex");
    EXPECT_EQ(LoadFile(missing).messages, "Can't open " + missing + "\n");
    EXPECT_FALSE(LoadFile(missing).ok);
    // A directory opens on Linux, but every read of it fails.
    const std::string directory = dir.path().string();
    // The open succeeds and the read fails, yet the message is the same as for a missing file. An
    // unreadable input must not pass for an empty one, which would load without a fault.
    EXPECT_EQ(LoadFile(directory).messages, "Can't open " + directory + "\n");
    EXPECT_FALSE(LoadFile(directory).ok);
    // Paths of any length are kept whole.
    const std::string longName = dir.Path(std::string(200, 'n') + "/" + std::string(900, 'x'));
    // The name adds 1101 characters to the directory's path, and the message must repeat all of
    // them. The file does not exist, so the open fails.
    EXPECT_EQ(LoadFile(longName).messages, "Can't open " + longName + "\n");
}

// Each layout must give the same two bytes, 12 34 at address 0. The last case shows how far
// checking goes for types 01, 03 and 05: their wrong checksums are accepted, while the table of
// malformed files shows that an end record's digit count is still checked. A colon with only
// blanks after it counts as no record, whereas a single digit is a length error.
TEST(HexReader, AcceptsTheLayoutsFoundInRealFiles) {
    const struct {
        const char* why;
        std::string contents;
    } cases[] = {
        {"line feeds", ":020000001234B8\n:00000001FF\n"},
        {"carriage return and line feed", ":020000001234B8\r\n:00000001FF\r\n"},
        {"no final line end", ":020000001234B8\n:00000001FF"},
        {"blank lines", "\n:020000001234B8\n\n\n"},
        {"leading blanks, tabs and text before the colon",
         " \t:020000001234B8\n10 rec:00000001FF\n"},
        {"NUL before the colon", std::string("\0:020000001234B8\n", 17)},
        {"blanks and tabs between the pairs", ":02 00 00 00\t12 34 B8\n"},
        {"lower-case digits", ":020000001234b8\n"},
        {"a line of a thousand blanks and more", ":02" + std::string(5000, ' ') + "0000001234B8\n"},
        {"a colon and blanks alone", ": \t\n:020000001234B8\n"},
        {"a leading zero extended segment record", ":020000020000FC\n:020000001234B8\n"},
        {"a megabyte of blanks inside a record",
         ":02" + std::string(megabyte, ' ') + "0000001234B8\n"},
        {"Ctrl-Z before the record mark", "\x1A:020000001234B8\n"},
        {"records that are not acted on are not checked",
         ":00000001FE\n:0400000312345678FF\n:040000051234567800\n:020000001234B8\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const Load load = LoadText(c.contents);
        // An assertion and not an expectation, because load[0] below needs an image. It ends the
        // whole test, so the cases after a failing one do not run.
        ASSERT_TRUE(load.ok) << load.messages;
        EXPECT_EQ(load.messages, "");
        EXPECT_EQ(load.length(), 2u);
        EXPECT_EQ(load[0], 0x12);
        EXPECT_EQ(load[1], 0x34);
    }
}

TEST(HexReader, CarriageReturnAndLineFeedMayFallInDifferentReadBlocks) {
    // Whatever power of two the reader's blocks are, one of these puts the
    // pair, or the line after it, on a block boundary.
    for (std::size_t boundary = 1 << 8; boundary <= 1 << 17; boundary *= 2) {
        // Four positions around each boundary. At boundary - 2 the pair ends one block and the
        // next line starts the following one; at boundary - 1 the pair is split between two
        // blocks; at boundary the carriage return opens a block.
        for (std::size_t crAt = boundary - 2; crAt <= boundary + 1; ++crAt) {
            SCOPED_TRACE("carriage return at " + std::to_string(crAt));
            // The colon takes offset 0, then come crAt - 15 blanks and 14 digits, which puts the
            // carriage return at offset crAt. For crAt = 254 that is 239 blanks in 1 to 239 and
            // digits in 240 to 253. The smallest crAt is 254, so the subtraction cannot wrap.
            const std::string blanks(crAt - 15, ' ');  // the record has 14 digits
            const Load load = LoadText(":" + blanks + "020000001234B8\r\n:00000001FF\r\n");
            ASSERT_TRUE(load.ok) << load.messages;
            EXPECT_EQ(load.length(), 2u);
            EXPECT_EQ(load[1], 0x34);
        }
    }
}

TEST(HexReader, TheLongestRecordLoadsAndOneDigitMoreDoesNot) {
    // 255 bytes 01..FF at address 0; the checksum byte makes the sum 0x8100.
    std::string digits = ":FF000000";
    // Two digits and the terminating NUL that snprintf writes.
    char pair[3];
    for (unsigned b = 1; b <= 255; ++b) {
        std::snprintf(pair, sizeof pair, "%02X", b);
        digits += pair;
    }
    // The data sum to 0x7F80 and the count adds 0xFF, which gives 0x807F. Adding 0x81 clears the
    // low byte.
    digits += "81";

    const Load load = LoadText(digits + "\n");
    ASSERT_TRUE(load.ok) << load.messages;
    EXPECT_EQ(load.length(), 255u);
    for (unsigned b = 1; b <= 255; ++b) EXPECT_EQ(load[b - 1], b);

    // The record has 520 digits for its 260 bytes. The 521st is reported as a mismatch with the
    // count, not as a bad checksum or a plain length error.
    EXPECT_EQ(LoadText(digits + "0\n").messages,
              "Syntax error in HEX-File: Data record length error. Line #1\n");
}

// The length follows the highest address that received a byte, not the last record read. The
// record at 0x0100 with 16 bytes gives 0x110 although a lower one comes after it. Address records
// and data records without bytes leave it alone.
TEST(HexReader, ImageLengthIsOnePastTheHighestByteStored) {
    const struct {
        const char* why;
        std::string contents;
        std::uint32_t length;
    } cases[] = {
        {"records out of address order",
         ":10010000000102030405060708090A0B0C0D0E0F77\n"
         ":10000000101112131415161718191A1B1C1D1E1F78\n" +
             endRecord,
         0x110},
        {"lower-case end record last", ":020000001234B8\n:00000001ff\n", 2},
        {"trailing extended linear address record", ":020000001234B8\n:020000040000FA\n", 2},
        {"data record without bytes", ":020000001234B8\n:0000000000\n", 2},
        {"only an end record", endRecord, 0},
        {"one odd byte", ":010010009956\n", 0x11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const Load load = LoadText(c.contents);
        ASSERT_TRUE(load.ok) << load.messages;
        EXPECT_EQ(load.length(), c.length);
    }

    // The gap between the two out-of-order records reads as erased flash.
    const Load load = LoadText(cases[0].contents);
    // Points into `load`, which must outlive it. It relies on the out-of-order case staying first
    // in the table.
    const std::uint8_t* image = load.image->flash.bytes.data();
    EXPECT_EQ(image[0x00], 0x10);
    EXPECT_EQ(image[0x0F], 0x1F);
    // Covers 0x10 up to and including 0xFF, the addresses between the end of the lower record and
    // the start of the upper one.
    EXPECT_TRUE(std::all_of(image + 0x10, image + 0x100, [](std::uint8_t b) { return b == 0xFF; }));
    EXPECT_EQ(image[0x100], 0x00);
    EXPECT_EQ(image[0x10F], 0x0F);
}

// Both data records have offset 0, so only the segment records decide where they land. A new base
// replaces the old one: the second byte is expected at 0x1000, and would be at 0x1100 if bases
// added up.
TEST(HexReader, ExtendedSegmentAddressMovesTheRecordsAfterIt) {
    // Base 0x0010 * 16 = 0x100, then 0x0100 * 16 = 0x1000.
    const Load load =
        LoadText(":020000020010EC\n:020000001234B8\n:020000020100FB\n:0100000056A9\n" + endRecord);
    ASSERT_TRUE(load.ok) << load.messages;
    EXPECT_EQ(load.length(), 0x1001u);
    EXPECT_EQ(load[0x100], 0x12);
    EXPECT_EQ(load[0x101], 0x34);
    EXPECT_EQ(load[0x1000], 0x56);
    // Nothing may be stored at the bare offset 0 while a base is in force.
    EXPECT_EQ(load[0x000], 0xFF);
}

TEST(HexReader, OffsetsWrapInsideTheirSegmentButRunOnAfterALinearAddress) {
    // Four bytes at offset 0xFFFE of segment 0 end at 0x0000 and 0x0001, as
    // srec_cat reads them; after a linear address they run on past 0xFFFF.
    const Load segment = LoadText(":020000020000FC\n:04FFFE001122334455\n");
    // The wrapped half lands at the start of the image, so the same data record that fails below
    // loads here without a fault.
    ASSERT_TRUE(segment.ok) << segment.messages;
    const std::uint8_t* image = segment.image->flash.bytes.data();
    EXPECT_EQ(image[0xFFFE], 0x11);
    EXPECT_EQ(image[0xFFFF], 0x22);
    EXPECT_EQ(image[0x0000], 0x33);
    EXPECT_EQ(image[0x0001], 0x44);
    const Load linear = LoadText(":020000040000FA\n:04FFFE001122334455\n");
    // After the linear record the third byte falls on 0x10000, the first address past the image.
    // The two inputs differ only in their first record, type 02 against type 04.
    EXPECT_FALSE(linear.ok);
    EXPECT_EQ(linear.messages,
              "Syntax error in HEX-File: Address position found is to big 0x10000>0xFFFF. "
              "Line #2\n");
}

TEST(HexReader, NothingOfAFaultyFileReachesTheImage) {
    const Load load = LoadText(":020000001234B8\n" + eepromBase + ":0100030011EB\n:0100000001FF\n",
                               KeepEepromRecords);
    EXPECT_FALSE(load.ok);
    EXPECT_FALSE(load.image);
    EXPECT_EQ(load.messages, "Syntax error in HEX-File: Bad checksum. Line #4\n");
}

// An EEPROM byte is stored at its address less 0x810000 and does not count towards the image
// length. In the third case a linear record with base 0 switches back to flash, so the byte at
// offset 2 extends the image to 3 while the EEPROM stays at two bytes.
TEST(HexReader, EepromRecordsAreKeptApartWhenAsked) {
    const struct {
        const char* why;
        std::string contents;
        // Runs from EEPROM address 0 to the highest byte given, with 0xFF in the gaps; it is empty
        // when no record addresses the EEPROM.
        std::vector<std::uint8_t> eeprom;
        std::uint32_t imageLength;
    } cases[] = {
        {"from EEPROM address 0", eepromBase + ":02000000AABB99\n", {0xAA, 0xBB}, 0},
        {"a gap reads as erased",
         eepromBase + ":0100050055A5\n",
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x55},
         0},
        {"flash before and after",
         ":020000001234B8\n" + eepromBase + ":010001007787\n:020000040000FA\n:0100020056A7\n",
         {0xFF, 0x77},
         3},
        {"no EEPROM records", ":020000001234B8\n", {}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const Load load = LoadText(c.contents, KeepEepromRecords);
        ASSERT_TRUE(load.ok) << load.messages;
        EXPECT_EQ(load.image->eeprom, c.eeprom);
        EXPECT_EQ(load.length(), c.imageLength);
    }

    // Uses the case with flash on both sides of the EEPROM record, so its place in the table
    // matters.
    const Load flash = LoadText(cases[2].contents, KeepEepromRecords);
    EXPECT_EQ(flash[0], 0x12);
    EXPECT_EQ(flash[1], 0x34);
    EXPECT_EQ(flash[2], 0x56);

    // The last EEPROM address.
    const Load last = LoadText(eepromBase + ":01FFFF0042BF\n", KeepEepromRecords);
    ASSERT_TRUE(last.ok) << last.messages;
    // 0x81FFFF is offset 0xFFFF, so the vector needs 0x10000 entries. The size is asserted because
    // back() and the index below depend on it.
    ASSERT_EQ(last.image->eeprom.size(), 0x10000u);
    EXPECT_EQ(last.image->eeprom.back(), 0x42);
    EXPECT_EQ(last.image->eeprom[0xFFFE], 0xFF);
}

TEST(HexReader, WithOtherMemoriesOtherAddressesPastTheImageAreStillFaults) {
    // The message names the addresses that are taken.
    const std::string e = "Syntax error in HEX-File: Address ",
                      limits =
                          " lies beyond the memories (the image 0x0-0xFFFF, EEPROM "
                          "0x810000-0x81FFFF, fuses 0x820000-0x82001F, lock bits "
                          "0x830000-0x83001F, signature 0x840000-0x84001F). Line #2\n";
    const struct {
        const char* why;
        std::string contents;
        std::string message;
    } cases[] = {
        {"just past the image", ":020000040001F9\n:0100000055AA\n", e + "0x10000" + limits},
        {"just before the EEPROM", ":0200000400807A\n:01FFFF0055AC\n", e + "0x80FFFF" + limits},
        {"just past the fuses", ":02000004008278\n:01002000558A\n", e + "0x820020" + limits},
        {"a record running past the lock bits", ":02000004008377\n:02001F00AABB7A\n",
         e + "0x830020" + limits},
        {"past the signature", ":02000004008575\n:0100000055AA\n", e + "0x850000" + limits},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const Load load = LoadText(c.contents, KeepEepromRecords);
        EXPECT_FALSE(load.ok);
        EXPECT_EQ(load.messages, c.message);
        EXPECT_FALSE(load.image);
    }
}

// avr-objcopy's places for the fuses, lock bits and signature of a whole ELF file.
TEST(HexReader, FusesLockBitsAndSignatureAreKeptApart) {
    // Each pair of lines sets a base and then gives data from offset 0: three fuse bytes at
    // 0x820000, one lock-bit byte at 0x830000 and three signature bytes at 0x840000.
    const std::string memories =
        ":02000004008278\n:03000000E2D9FD45\n"
        ":02000004008377\n:01000000FC03\n"
        ":02000004008476\n:030000001E950F3B\n";
    const Load load = LoadText(":020000001234B8\n" + memories + endRecord, KeepEepromRecords);
    ASSERT_TRUE(load.ok) << load.messages;
    const Image& d = *load.image;
    // Only the two flash bytes count; the other memories do not lengthen the image.
    EXPECT_EQ(d.length(), 2u);
    EXPECT_EQ(d.fuses.bytes, (std::vector<std::uint8_t>{0xE2, 0xD9, 0xFD}));
    // Binary 111, one bit for each of the three fuse bytes.
    EXPECT_EQ(d.fuses.given, 7u);
    EXPECT_EQ(d.lockBits.bytes, std::vector<std::uint8_t>{0xFC});
    EXPECT_EQ(d.signature.bytes, (std::vector<std::uint8_t>{0x1E, 0x95, 0x0F}));
    // Without the option forms they are faults, as they always were.
    EXPECT_EQ(
        LoadText(memories).messages,
        "Syntax error in HEX-File: Address position found is to big 0x820000>0xFFFF. Line #2\n");
}

TEST(HexReader, RecordsTheBytesEachMemoryWasGiven) {
    // Past the AT90S8515's 8 KiB of flash, where the image holds EEPROM data:
    // 0x2000 and 0x2001, 0x2010, 0x2001 once more, a record without bytes at
    // 0x2020; in the flash, 0x0005.
    const std::string flash =
        ":02200000123498\n:01201000AA25\n:012001009945\n:00202000C0\n:010005007783\n";
    AddressSet imageGiven(0x10000);
    // 0x2001 is written twice but is one member, and 0x2020 is absent because a record without
    // bytes gives no address.
    for (const std::size_t a : {0x2000, 0x2001, 0x2010, 0x0005}) imageGiven.set(a);

    // Both passes expect the same `imageGiven`: the extra record at 0x810003 belongs to the EEPROM
    // and must not mark an address of the image.
    for (const bool eeprom : {false, true}) {
        SCOPED_TRACE(eeprom ? "with EEPROM records" : "without EEPROM records");
        const Load load = eeprom
                              ? LoadText(flash + eepromBase + ":0100030011EB\n", KeepEepromRecords)
                              : LoadText(flash);
        ASSERT_TRUE(load.ok) << load.messages;
        EXPECT_EQ(load.image->flash.given, imageGiven);
        EXPECT_EQ(load[0x2001], 0x99);  // the later record wins
        // The EEPROM data: the image's 17 bytes past the flash, the record's byte over them.
        ASSERT_EQ(load.image->eeprom.size(), 17u);
        // Image address 0x2001 becomes EEPROM address 1, since the flash ends at 0x2000.
        EXPECT_EQ(load.image->eeprom[1], 0x99);
        // No image record covers 0x2003, so this byte is erased unless the EEPROM record supplies
        // it.
        EXPECT_EQ(load.image->eeprom[3], eeprom ? 0x11 : 0xFF);
        // 0x2010 less 0x2000 is 16, the highest EEPROM address in use and the reason for the size
        // of 17.
        EXPECT_EQ(load.image->eeprom[16], 0xAA);
    }
}

// These replace standard input through POSIX descriptors.
#ifndef _WIN32
namespace {

// Puts a pipe holding `bytes` in place of standard input while it lives. When
// `failAfterBytes` is set the writing end stays open and reads do not wait,
// so reading past the bytes fails the way a broken device does.
class PipeAsStandardInput {
public:
    // Descriptor 0 is replaced, not the stream object, so the change reaches readers that use
    // stdin and readers that use the descriptor.
    PipeAsStandardInput(const std::string& bytes, bool failAfterBytes) {
        int ends[2];
        if (pipe(ends) != 0) ADD_FAILURE() << "pipe failed";
        // The bytes are written before anything reads them, so they must fit in the pipe's buffer
        // or this call would block. The test inputs are a few dozen bytes at most.
        if (write(ends[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            ADD_FAILURE() << "write to the pipe failed";
        // An empty pipe whose writer is open makes a non-blocking read fail with EAGAIN. With the
        // writer closed the same read would return 0, an ordinary end of input, so the descriptor
        // is kept in `writer_`.
        if (failAfterBytes) {
            fcntl(ends[0], F_SETFL, O_NONBLOCK);
            writer_ = ends[1];
        } else {
            // Without this the reader would wait for more bytes instead of seeing the end of the
            // input.
            close(ends[1]);
        }
        // Must come before dup2, which closes whatever descriptor 0 refers to.
        saved_ = dup(0);
        dup2(ends[0], 0);
        // Descriptor 0 now keeps the reading end open, so this second reference can go.
        close(ends[0]);
        // The end-of-file and error marks of stdin are sticky; one left by an earlier read would
        // otherwise carry over into this input.
        std::clearerr(stdin);
    }
    ~PipeAsStandardInput() {
        // Restoring descriptor 0 also drops the last reference to the pipe's reading end made
        // here. `saved_` is closed only after it has been copied back.
        dup2(saved_, 0);
        close(saved_);
        if (writer_ >= 0) close(writer_);
        std::clearerr(stdin);
    }
    // A copy would restore and close the same descriptors a second time.
    PipeAsStandardInput(const PipeAsStandardInput&) = delete;
    PipeAsStandardInput& operator=(const PipeAsStandardInput&) = delete;

private:
    int saved_ = -1;
    int writer_ = -1;
};

const Options DashIsStandardInput{.dashIsStandardInput = true};

}  // namespace

TEST(HexReader, DashReadsStandardInputOnlyWhenAsked) {
    // A file named "-" in the working directory holds 12 34, standard input AB CD.
    TempDir dir;
    dir.Write("-", ":020000001234B8\n");
    const std::filesystem::path previous = std::filesystem::current_path();
    // Expectations only, so that the working directory is always put back.
    std::filesystem::current_path(dir.path());
    {
        // The inner block ends the replacement of standard input before the working directory is
        // put back.
        const PipeAsStandardInput input(":02000000ABCD86\n", false);
        // Standard input has other bytes waiting, so 0x12 proves that the file was read. It also
        // leaves those bytes for the second load.
        const Load file = LoadFile("-");
        EXPECT_TRUE(file.ok) << file.messages;
        EXPECT_EQ(file[0], 0x12);

        const Load standardInput = LoadFile("-", DashIsStandardInput);
        EXPECT_TRUE(standardInput.ok) << standardInput.messages;
        EXPECT_EQ(standardInput.length(), 2u);
        EXPECT_EQ(standardInput[0], 0xAB);
        EXPECT_EQ(standardInput[1], 0xCD);
        // F_GETFD fails with -1 on a closed descriptor. The reader may use standard input but has
        // to leave it open.
        EXPECT_NE(fcntl(0, F_GETFD), -1) << "standard input was closed";
    }
    std::filesystem::current_path(previous);
}

// Each input is valid up to the point where reading fails, or breaks off inside a record. The
// failure must win in every case: no image from the records already read, no syntax message for
// the cut-off record, and no early success at the end record, since reading goes on after it.
TEST(HexReader, AReadErrorIsNotTheEndOfTheInput) {
    const struct {
        const char* why;
        std::string bytes;
    } cases[] = {
        {"before the first byte", ""},
        {"after a whole record", ":020000001234B8\n"},
        {"after the end record", ":020000001234B8\n" + endRecord},
        {"inside a record", ":020000001234B8\n:0200"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const PipeAsStandardInput input(c.bytes, true);
        const Load load = LoadFile("-", DashIsStandardInput);
        EXPECT_FALSE(load.ok);
        // The message says "standard input" where a file's message has its path, not "-".
        EXPECT_EQ(load.messages, "Can't open standard input\n");
        EXPECT_EQ(load.length(), 0u);
    }
}
#endif
