/*
 * Checks that a listing assembles back to the bytes it came from, with either avra or the GNU
 * tools. The disassembler writes a listing, an assembler turns it into flash and EEPROM HEX files,
 * and both memories are compared with the original HEX file. The two assembler functions return
 * the same kind of result, so one template runs the whole sequence for both. Each step needs the
 * files of the step before, so a failed one ends the sequence.
 */
#include "assemble.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support.h"
#include "support/tools.h"

namespace test_support {

namespace {

ByteMap ReadBytes(const std::string& file) {
    // A parse error marks the test as failed but does not stop it; the bytes read so far are still
    // returned.
    const HexRead read = ReadHex(ReadFile(file));
    EXPECT_EQ(read.error, "") << file;
    return read.bytes;
}

// Erased memory reads as 0xFF, so dropping those bytes makes a stored 0xFF equal to an address
// that is absent.
ByteMap WithoutErased(const ByteMap& bytes) {
    ByteMap kept;
    for (const auto& [address, value] : bytes) {
        if (value != 0xFF) kept.emplace(address, value);
    }
    return kept;
}

}  // namespace

// Splits one address space into two memories, both counted from zero. With 8192 flash bytes,
// address 0x2003 becomes EEPROM byte 3, and so does 0x810003, where the GNU tools place EEPROM
// data.
Image ReadImage(const std::string& hexFile, std::uint32_t flashBytes) {
    Image image;
    for (const auto& [address, value] : ReadBytes(hexFile)) {
        if (address < flashBytes)
            image.flash[address] = value;
        else if (address < 0x10000)
            image.eeprom[address - flashBytes] = value;
        else if (address < 0x820000)  // the fuses and what follows them no listing assembles
            image.eeprom[address - 0x810000] = value;
    }
    return image;
}

// Describes the first differing address, or returns an empty string when the maps match. The
// parallel walk relies on both maps being in address order, so the side with the lower address at
// a mismatch holds a byte the other lacks. Wanting 0x34 at 2 and getting nothing there gives "0x2:
// erased, want 0x34".
std::string Difference(const ByteMap& wantAll, const ByteMap& gotAll) {
    const ByteMap want = WithoutErased(wantAll), got = WithoutErased(gotAll);
    auto w = want.begin();
    auto g = got.begin();
    while (w != want.end() && g != got.end() && *w == *g) ++w, ++g;
    if (w == want.end() && g == got.end()) return "";
    std::ostringstream text;
    text << std::hex << "0x";
    if (g == got.end() || (w != want.end() && w->first < g->first))
        text << w->first << ": erased, want 0x" << unsigned{w->second};
    else if (w == want.end() || g->first < w->first)
        text << g->first << ": unexpected 0x" << unsigned{g->second};
    else
        text << w->first << ": want 0x" << unsigned{w->second} << ", got 0x" << unsigned{g->second};
    return text.str();
}

Assembly Assemble(const std::string& avra, const std::string& listing) {
    TempDir dir;
    const std::string flash = dir.Path("flash.hex"), eeprom = dir.Path("eeprom.hex");
    const std::string source = dir.Write("listing.asm", ReadFile(listing));
    const RunResult run = RunProgram({avra, "-o", flash, "-e", eeprom, source});
    Assembly assembly;
    assembly.status = run.status;
    assembly.messages = run.out + run.err;
    if (run.status == 0) {
        assembly.image.flash = ReadBytes(flash);
        // An EEPROM file without text is not parsed, which leaves that map empty.
        if (!ReadFile(eeprom).empty()) assembly.image.eeprom = ReadBytes(eeprom);
    }
    return assembly;
}

Assembly AssembleGnu(const std::string& mcu, const std::string& listing) {
    TempDir dir;
    const std::string elf = dir.Path("listing.elf"), flash = dir.Path("flash.hex"),
                      eeprom = dir.Path("eeprom.hex");
    // The capital S makes avr-gcc run the C preprocessor over the listing before assembling it.
    const std::string source = dir.Write("listing.S", ReadFile(listing));
    Assembly assembly;
    // Without -nostdlib the startup code and libraries would be linked in and add bytes to .text.
    const RunResult run =
        RunProgram({FindTool("avr-gcc"), "-nostdlib", "-mmcu=" + mcu, source, "-o", elf});
    assembly.status = run.status;
    assembly.messages = run.out + run.err;
    if (run.status != 0) return assembly;
    const std::string objcopy = FindTool("avr-objcopy");
    // Each pass extracts one section. The linker puts .eeprom at 0x810000, so its load address is
    // moved to 0 to match the offsets that ReadImage produces. The first failing pass returns with
    // both maps empty.
    for (const auto& copy : std::vector<std::vector<std::string>>{
             {objcopy, "-O", "ihex", "-j", ".text", elf, flash},
             {objcopy, "-O", "ihex", "-j", ".eeprom", "--change-section-lma", ".eeprom=0", elf,
              eeprom}}) {
        const RunResult copied = RunProgram(copy);
        if (copied.status != 0) {
            assembly.status = copied.status;
            assembly.messages += copied.err;
            return assembly;
        }
    }
    assembly.image.flash = ReadBytes(flash);
    assembly.image.eeprom = ReadBytes(eeprom);
    return assembly;
}

namespace {

// Lists the file with the options, assembles the listing and compares.
template <class Assembler>
void ExpectRoundTripWith(const Assembler& assemble, const std::string& hexFile,
                         std::vector<std::string> args, std::uint32_t flashBytes) {
    TempDir dir;
    // Callers write HEX where the input path belongs; args is a copy, so their list stays
    // unchanged.
    for (std::string& arg : args) {
        if (arg == "HEX") arg = hexFile;
    }
    args.insert(args.begin(), KESTROW_BINARY);
    const std::string listing = dir.Path("listing.asm");
    const RunResult listed = RunProgram(args, listing);
    // ASSERT leaves this function on failure, so a partial listing never reaches the assembler.
    ASSERT_EQ(listed.status, 0) << "kestrow " << hexFile << ": " << listed.err;
    const Assembly assembly = assemble(listing);
    ASSERT_EQ(assembly.status, 0) << assembly.messages;
    const Image original = ReadImage(hexFile, flashBytes);
    // EXPECT lets the EEPROM comparison run even when the flash differs.
    EXPECT_EQ(Difference(original.flash, assembly.image.flash), "") << "flash of " << hexFile;
    EXPECT_EQ(Difference(original.eeprom, assembly.image.eeprom), "") << "EEPROM of " << hexFile;
}

}  // namespace

void ExpectRoundTrip(const std::string& avra, const std::string& hexFile,
                     const std::vector<std::string>& options, std::uint32_t flashBytes) {
    ExpectRoundTripWith([&](const std::string& listing) { return Assemble(avra, listing); },
                        hexFile, options, flashBytes);
}

void ExpectGnuRoundTrip(const std::string& mcu, const std::string& hexFile,
                        const std::vector<std::string>& options, std::uint32_t flashBytes) {
    // The syntax option goes ahead of the caller's options, whose order is kept.
    std::vector<std::string> args = {"--syntax=gnu"};
    args.insert(args.end(), options.begin(), options.end());
    ExpectRoundTripWith([&](const std::string& listing) { return AssembleGnu(mcu, listing); },
                        hexFile, args, flashBytes);
}

}  // namespace test_support
