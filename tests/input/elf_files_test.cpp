// ELF files as avr-gcc links them: each lists as the HEX file that
// avr-objcopy makes of it with the symbols avr-nm lists of it, names its part
// in its device note, and gives the symbols that avr-nm lists; a damaged one
// is one message and no listing.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "device.h"
#include "elf.h"
#include "support.h"
#include "support/avr_gcc.h"
#include "support/avr_nm.h"
#include "symbol_file.h"

using namespace test_support;

namespace {

// The program under test, whose path the build passes in as a macro; the expected help hint quotes
// it too, since the message names the program as it was called.
const std::string kestrow = KESTROW_BINARY;
constexpr int failed = 255;  // -1 as the shell sees it

// Takes its arguments by value so that it can put the program's own path in front of them without
// changing the caller's list.
RunResult Kestrow(std::vector<std::string> args) {
    args.insert(args.begin(), kestrow);
    return RunProgram(args);
}

std::string TestImage(const char* name) {
    return std::string(KESTROW_TEST_IMAGES) + "/" + name;
}
std::string Program(const char* name) {
    return std::string(KESTROW_TEST_PROGRAMS) + "/" + name;
}

// Each build carries two names for one part: the one avr-gcc takes, which the device note must
// repeat, and the short one that goes to -p and FindPart. The last field holds extra compiler
// options.
const ProgramBuild builds[] = {
    {TestImage("table_blink.c"), "atmega328p", "m328p", {}},
    {TestImage("table_blink.c"), "attiny85", "t85", {}},
    {Program("shapes.cpp"), "atmega32u4", "m32u4", {}},
    // Code above 128 KiB: jmp and call with the 17th bit of a word address.
    {TestImage("family_mix.c"), "atmega2560", "m2560", {"-DLARGE_TABLES"}},
    {TestImage("family_mix.c"), "attiny10", "t10", {}},
    {TestImage("family_mix.c"), "atxmega128a4u", "x128a4u", {}},
    {TestImage("fuses.c"), "atmega328p", "m328p", {}},
};

// ReadFile gives a string, while ParseElf takes bytes; this copies one into the other.
std::vector<std::uint8_t> FileBytes(const std::string& path) {
    const std::string text = ReadFile(path);
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Little-endian fields of an ELF32 file, for the tests to find what to cut and patch.
std::uint32_t Field(const std::string& file, std::size_t at, int size) {
    // Reads from the highest byte down, so the bytes 34 12 give 0x12 and then 0x1234. The cast to
    // unsigned char keeps a byte of 0x80 or more from being sign-extended over the bits already
    // gathered. There is no range check: the whole field must lie inside the file.
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(file[at + static_cast<std::size_t>(i)]);
    return value;
}
void SetField(std::string& file, std::size_t at, int size, std::uint32_t value) {
    // Writes the lowest byte first and shifts the rest down, so 0x1234 in two bytes becomes 34 12.
    // It overwrites in place, so the file keeps its length and every other offset in it stays
    // valid.
    for (int i = 0; i < size; ++i, value >>= 8)
        file[at + static_cast<std::size_t>(i)] = static_cast<char>(value & 0xFF);
}
// Where the header of the section of that name starts.
std::size_t SectionHeader(const std::string& file, const std::string& name) {
    // In the ELF32 header, offset 32 holds where the section headers start, 48 how many there are
    // and 50 which of them describes the table of section names. Each header is 40 bytes long,
    // with the file offset of its contents at byte 16.
    const std::uint32_t headers = Field(file, 32, 4), count = Field(file, 48, 2);
    const std::size_t names = Field(file, headers + 40 * Field(file, 50, 2) + 16, 4);
    for (std::size_t n = 0; n < count; ++n) {
        const std::size_t h = headers + 40 * n;
        // The first word of a section header is an offset into the name table, and names there end
        // in NUL, so the comparison with a C string stops at the right place.
        if (file.c_str() + names + Field(file, h, 4) == name) return h;
    }
    // ADD_FAILURE marks the test as failed but lets it run on, so a value must still be returned.
    // 0 is the start of the file, not a section header, and nothing read through it means
    // anything.
    ADD_FAILURE() << "no section " << name;
    return 0;
}
std::size_t SegmentHeader(const std::string& file, std::size_t n) {
    // Offset 28 of the ELF header holds where the program headers start, and each is 32 bytes
    // long. n is not checked against their number.
    return Field(file, 28, 4) + 32 * n;
}

// avr-nm's System V listing of the file's symbols, which tells functions from
// objects as the ELF file does, written beside it.
std::string SymbolFile(const TempDir& dir, const std::string& elf) {
    // The listing is named after the last part of the ELF file's path, so two ELF files in one
    // directory get separate listings. A path without a slash works too: npos + 1 is 0, which
    // takes the whole name.
    return AvrNmListing(dir, elf, elf.substr(elf.find_last_of('/') + 1) + ".symbols",
                        {"-S", "-f", "sysv"});
}

}  // namespace

// For each build and each set of listing options, the listing of the HEX file is the reference,
// and three ways of giving the ELF file must reproduce it exactly, messages included.
TEST(ElfFiles, ListAsTheirHexFileWithThePartTheyName) {
    REQUIRE_TOOL(gcc, "avr-gcc");
    REQUIRE_TOOL(nm, "avr-nm");
    for (const ProgramBuild& b : builds) {
        SCOPED_TRACE(std::string(b.mcu) + " " + b.source);
        TempDir dir;
        const BuiltImage image = BuildImage(dir, b);
        ASSERT_EQ(image.error, "");
        std::vector<std::vector<std::string>> listings = {{}, {"--plain"}, {"-r", "-s", "gnu"}};
        // Plain -r is tried only for parts whose entry has avraKnows set; -r with -s gnu is tried
        // for all the builds.
        if (FindPart(b.part)->avraKnows) listings.push_back({"-r"});
        for (const auto& options : listings) {
            SCOPED_TRACE(options.empty() ? "readable" : options[0] + " " + options.back());
            std::vector<std::string> fromHex = options;
            // A HEX file carries neither a part nor symbols, so both are given on the command line
            // here. The ELF runs below get no --symbols, and the first of them no -p either, so
            // what matches must have come from the ELF file.
            fromHex.insert(fromHex.end(),
                           {"-p", b.part, "--symbols", SymbolFile(dir, image.elf), image.combined});
            const RunResult hex = Kestrow(fromHex);
            // Without a good reference the comparisons below would say nothing, so this one ends
            // the test.
            ASSERT_EQ(hex.status, 0) << hex.err;
            // The part from the device note, from -p, and the ELF file recognised or named.
            for (const auto& how : {std::vector<std::string>{"--", image.elf},
                                    {"-p", b.part, image.elf},
                                    {"-i", "elf", image.elf}}) {
                // The options come before the way of naming the file. The leading -- matters in
                // the first way when there are no options: a command line that starts with the
                // file itself is taken as the historic form.
                std::vector<std::string> args = options;
                args.insert(args.end(), how.begin(), how.end());
                const RunResult elf = Kestrow(args);
                EXPECT_EQ(elf.out, hex.out) << how[0];
                EXPECT_EQ(elf.err, hex.err) << how[0];
                EXPECT_EQ(elf.status, 0) << how[0];
            }
        }
    }
}

// Every symbol avr-nm lists is one the reader gives, with what nm tells of it;
// the System V listing tells all of it.
TEST(ElfFiles, SymbolsAreThoseAvrNmLists) {
    REQUIRE_TOOL(nm, "avr-nm");
    REQUIRE_TOOL(gcc, "avr-gcc");
    for (const ProgramBuild& b : builds) {
        SCOPED_TRACE(std::string(b.mcu) + " " + b.source);
        TempDir dir;
        const BuiltImage image = BuildImage(dir, b);
        ASSERT_EQ(image.error, "");
        // Calls the reader directly instead of running the program, so that the symbols can be
        // compared field by field and not only through a listing.
        const ElfParse elf = ParseElf(FileBytes(image.elf));
        ASSERT_TRUE(elf.file) << elf.fault;
        EXPECT_EQ(elf.file->device, b.mcu);
        const Symbols& symbols = elf.file->symbols;
        // Guards against a reader that finds next to nothing, which would leave the comparisons
        // below little to check.
        ASSERT_GT(symbols.size(), 20u);
        // avr-gcc names every function it compiles, main among them.
        EXPECT_TRUE(std::any_of(symbols.begin(), symbols.end(), [](const Symbol& s) {
            return s.name == "main" && s.kind == SymbolKind::kFunction &&
                   s.place == SymbolPlace::kText && s.section == ".text" && s.size > 0;
        }));
        // The listings differ in how much they tell. Where sizes is false, sizes are ignored on
        // both sides; where all is true, nothing is blanked and a symbol must agree in every field
        // that the comparison covers.
        const struct {
            std::vector<std::string> options;
            bool sizes, all;  // the listing gives sizes; it tells every field
        } listings[] = {
            {{"-n"}, false, false},
            {{"-n", "-S"}, true, false},
            {{"--size-sort", "-S"}, true, false},
            {{}, false, false},
            {{"-f", "sysv"}, true, true},
        };
        for (const auto& l : listings) {
            SCOPED_TRACE(l.options.empty() ? "plain" : l.options.back());
            std::vector<std::string> args = {nm};
            args.insert(args.end(), l.options.begin(), l.options.end());
            args.push_back(image.elf);
            const RunResult listed = RunProgram(args);
            ASSERT_EQ(listed.status, 0) << listed.err;
            const std::string file = dir.Write("symbols.txt", listed.out);
            const SymbolFileRead read = ReadSymbolFile({file});
            ASSERT_TRUE(read.symbols) << read.fault;
            // --size-sort lists only the symbols with a size.
            std::size_t expected = 0;
            // Adds 1 for each symbol that the listing should hold: all of them normally, but only
            // those with a nonzero size under --size-sort.
            const bool sized = !l.options.empty() && l.options[0] == "--size-sort";
            for (const Symbol& s : symbols) expected += !sized || s.size;
            EXPECT_EQ(read.symbols->size(), expected);
            // Pairs each listed symbol with a different symbol of the ELF file. Two symbols with
            // the same name and address therefore need two partners, and together with the equal
            // counts this shows that none is missing on either side.
            std::vector<bool> matched(symbols.size());
            for (const Symbol& n : *read.symbols) {
                SCOPED_TRACE(n.name);
                Symbol told = n;
                if (!l.sizes) told.size = 0;
                std::size_t found = symbols.size();
                // found holds symbols.size() until a partner turns up, which serves both as the
                // "none yet" value and as the condition that ends the search.
                for (std::size_t i = 0; i < symbols.size() && found == symbols.size(); ++i) {
                    // A copy, because the fields blanked below depend on the listed symbol at hand
                    // and the original must stay whole for the next one.
                    Symbol e = symbols[i];
                    if (matched[i] || e.name != n.name || e.address != n.address) continue;
                    if (!l.sizes) e.size = 0;
                    // Only what the listing left untold is blanked; a kind, place or section that
                    // it does tell must still agree. If it gives the place but not the kind, for
                    // example, the kind is dropped from the comparison and the place is kept.
                    if (!l.all) {
                        if (told.kind == SymbolKind::kUntold) e.kind = SymbolKind::kUntold;
                        if (told.place == SymbolPlace::kUntold) e.place = SymbolPlace::kUntold;
                        if (told.section.empty()) e.section = "";
                    }
                    // Blanking what the listing does not tell must leave the symbol's nm letter as
                    // it was, since that letter is what such a listing shows of these fields.
                    EXPECT_EQ(NmLetter(e), NmLetter(symbols[i]));
                    if (e == told) found = i;
                }
                // Has to stop the test here: with no partner, found is one past the end of
                // matched, and the next line would write there.
                ASSERT_NE(found, symbols.size()) << "no such symbol in the ELF file";
                matched[found] = true;
            }
        }
    }
}

// The same program without -p, for each way an ELF file can fail to name its part.
TEST(ElfFiles, ThePartComesFromTheDeviceNoteOrFromP) {
    REQUIRE_TOOL(gcc, "avr-gcc");
    REQUIRE_TOOL(nm, "avr-nm");
    TempDir dir;
    const BuiltImage image = BuildImage(dir, TestImage("table_blink.c"), "atmega328p");
    ASSERT_EQ(image.error, "");
    const std::string original = ReadFile(image.elf);
    // The part's name in the note, patched to one that no part has.
    std::string unknownPart = original;
    // The word at byte 16 of the section header is the file offset of the note itself. The search
    // for the name starts there, so the same text earlier in the file is not patched by mistake.
    const std::size_t note =
        Field(original, SectionHeader(original, ".note.gnu.avr.deviceinfo") + 16, 4);
    const std::size_t name = original.find("atmega328p", note);
    ASSERT_NE(name, std::string::npos);
    // Both names are 10 characters long, so the patch moves nothing and the file is still a
    // well-formed ELF file; only the part it names is unknown.
    unknownPart.replace(name, 10, "atmega999x");
    const std::string unknown = dir.Write("unknown.elf", unknownPart);
    // Linked without avr-libc's start-up code, which brings the note.
    const std::string bare = dir.Path("bare.elf");
    const RunResult linked = RunProgram(
        {gcc, "-mmcu=atmega328p", "-Os", "-nostartfiles", "-o", bare, TestImage("table_blink.c")});
    ASSERT_EQ(linked.status, 0) << linked.err;
    const std::string noteText = "the device note (.note.gnu.avr.deviceinfo)";
    const std::string hint = "Try '" + kestrow + " --help' for more information.\n";
    // The reference for the cases with an empty err, and for the run from standard input at the
    // end.
    const RunResult hex =
        Kestrow({"-p", "m328p", "--symbols", SymbolFile(dir, image.elf), image.combined});
    // The cases cover agreement, disagreement and a missing name. A letter after the file, such as
    // M for the ATmega161, counts as asking for a part just as -p does, and so must agree with the
    // note. Part and format names match in any case. A known part is shown by its proper name, an
    // unknown one as the note spells it.
    const struct {
        std::vector<std::string> args;
        std::string err;  // empty: lists as the HEX file with -p m328p
    } cases[] = {
        {{"-p", "ATmega328P", image.elf}, ""},
        {{"--part=atmega328p", "-i", "ELF", image.elf}, ""},
        {{"-p", "m2560", image.elf},
         "kestrow: the part asked for, the ATmega2560, is not the ATmega328P that " + noteText +
             " of " + image.elf + " names\n"},
        {{"--", image.elf, "M"},
         "kestrow: the part asked for, the ATmega161, is not the ATmega328P that " + noteText +
             " of " + image.elf + " names\n"},
        {{"--", unknown},
         "kestrow: " + noteText + " of " + unknown +
             " names the 'atmega999x', a part kestrow does not know (kestrow --list-parts lists "
             "the parts it knows)\n"},
        {{"-p", "m328p", unknown},
         "kestrow: the part asked for, the ATmega328P, is not the atmega999x that " + noteText +
             " of " + unknown + " names\n"},
        {{"--", bare},
         "kestrow: " + bare +
             " has no device note (.note.gnu.avr.deviceinfo) that names its part; give it with "
             "-p PART\n"},
        // A file that is no ELF file cannot name the part: the command line lacks it.
        {{"--", image.combined},
         "kestrow: no DEVICE given: a letter (F or M) after HEXFILE, or -p PART before it\n" +
             hint},
        {{"-i", "ihex", image.elf},
         "kestrow: no DEVICE given: a letter (F or M) after HEXFILE, or -p PART before it\n" +
             hint},
        {{"--", dir.Path("missing.elf")},
         "kestrow: no DEVICE given: a letter (F or M) after HEXFILE, or -p PART before it\n" +
             hint},
        {{"-i", "elf", dir.Path("missing.elf")},
         "kestrow: Can't open " + dir.Path("missing.elf") + "\n"},
        {{"-i", "elf", "-p", "m328p", image.combined},
         "kestrow: Not a usable 8-bit AVR ELF file: it does not begin with 0x7F 'E' 'L' 'F'\n"},
        // The historic form reads Intel HEX, whatever the file is.
        {{image.elf, "M"}, "Syntax error in HEX-File: No record mark found. Line #1\n"},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += " " + a;
        SCOPED_TRACE("kestrow" + shown);
        const RunResult run = Kestrow(c.args);
        // Three outcomes: a full listing, a message of the historic form, or a message on standard
        // error with nothing listed. The historic form is told by its first argument being the
        // file itself, with no option or -- before it.
        if (c.err.empty()) {
            EXPECT_EQ(run.out, hex.out);
            EXPECT_EQ(run.err, "");
            EXPECT_EQ(run.status, 0);
        } else if (c.args[0] == image.elf) {
            EXPECT_EQ(run.out, c.err);  // the historic form's messages go to standard output
            EXPECT_EQ(run.status, failed);
        } else {
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, c.err);
            EXPECT_EQ(run.status, failed);
        }
    }
    // With -p, a file without the note lists as its HEX file.
    const RunResult bareHex =
        RunProgram({FindTool("avr-objcopy"), "-O", "ihex", bare, dir.Path("bare.hex")});
    ASSERT_EQ(bareHex.status, 0) << bareHex.err;
    // The file has no note, so -p is the only source of the part here; the same file without it is
    // one of the failing cases above.
    const RunResult fromElf = Kestrow({"-p", "m328p", bare});
    EXPECT_EQ(
        fromElf.out,
        Kestrow({"-p", "m328p", "--symbols", SymbolFile(dir, bare), dir.Path("bare.hex")}).out);
    EXPECT_EQ(fromElf.status, 0) << fromElf.err;
    // Standard input, recognised by its first bytes.
    const RunResult piped = RunProgram({kestrow, "--", "-"}, "", Session::kInherited, image.elf);
    // This run had neither -i nor -p, so both the format and the part had to be found in the bytes
    // piped in.
    EXPECT_EQ(piped.out, hex.out);
    EXPECT_EQ(piped.status, 0) << piped.err;
}

// A real file cut short or patched: one message, nothing listed, exit -1.
TEST(ElfFiles, DamagedFilesAreOneMessageAndNoListing) {
    REQUIRE_TOOL(gcc, "avr-gcc");
    TempDir dir;
    const BuiltImage image = BuildImage(dir, TestImage("table_blink.c"), "atmega328p");
    ASSERT_EQ(image.error, "");
    const std::string original = ReadFile(image.elf);
    // Makes sure that the cuts at bytes 4 and 30 really shorten the file; resize to a greater
    // length would pad it instead.
    ASSERT_GT(original.size(), 1000u);
    // These are the offsets of the section headers, not of the sections' contents; the patches
    // write to fields relative to them.
    const std::size_t text = SectionHeader(original, ".text"),
                      data = SectionHeader(original, ".data");
    // Where the contents of .text start, for the byte ranges in the expected messages. The case
    // that sets the size of .text to that of the file ends at offset + size - 1: with an offset of
    // 148 and a file of 5000 bytes, the range is 0x94 to 0x141B.
    const std::size_t textOffset = Field(original, text + 16, 4);
    // Turns a header's offset back into the section's number, which is what the messages give: the
    // distance from the first header divided by the 40 bytes of each.
    const auto index = [&](std::size_t header) {
        return std::to_string((header - Field(original, 32, 4)) / 40);
    };
    // Takes 64 bits because the segment moved to 0xFFFFFFF0 ends past what 32 bits hold. The
    // longest result, 0x with 16 digits and the closing NUL, is 19 characters and fits the buffer.
    const auto hex = [](unsigned long long value) {
        char shown[20];
        std::snprintf(shown, sizeof shown, "0x%llX", value);
        return std::string(shown);
    };
    // Byte 16 of a program header is the segment's size in the file; the expected end of the
    // segment moved past the end is worked out from it.
    const std::uint32_t firstSegmentSize = Field(original, SegmentHeader(original, 0) + 16, 4);
    // The first symbol that is neither a section nor a file.
    const std::size_t symbols = Field(original, SectionHeader(original, ".symtab") + 16, 4);
    // Starts at 1 because entry 0 of a symbol table is the reserved empty one, whose type 0 would
    // end the search at once. Entries are 16 bytes long, and the low four bits of byte 12 are the
    // type: 3 is a section and 4 a file.
    std::size_t symbol = 1;
    while ((Field(original, symbols + 16 * symbol + 12, 1) & 0xF) >= 3) ++symbol;
    // The size before any patch. The cases that quote it change fields only, so it still holds for
    // the damaged file.
    const std::string size = std::to_string(original.size());
    using Patch = std::function<void(std::string&)>;
    const struct {
        const char* why;
        // A std::function, since some of the lambdas capture offsets found above and others
        // capture nothing, and all must fit one field.
        Patch patch;
        std::string fault;  // after "Not a usable 8-bit AVR ELF file: "
    } cases[] = {
        {"cut in the header", [](std::string& f) { f.resize(30); },
         "it ends at byte 30, inside its 52-byte header"},
        {"cut after the magic", [](std::string& f) { f.resize(4); },
         "it ends at byte 4, inside its 52-byte header"},
        {"a class of its own", [](std::string& f) { f[4] = 7; }, "its class 7 is unknown"},
        {"64-bit", [](std::string& f) { f[4] = 2; },
         "it is a 64-bit ELF file; the AVR's are 32-bit"},
        {"big-endian", [](std::string& f) { f[5] = 2; },
         "it is big-endian; the AVR's are little-endian"},
        {"another machine", [](std::string& f) { SetField(f, 18, 2, 62); },
         "it is for machine 62, not the AVR (83)"},
        {"an object file", [](std::string& f) { SetField(f, 16, 2, 1); },
         "it is of type 1, not a linked program (2)"},
        {"cut in the section headers", [](std::string& f) { f.resize(Field(f, 32, 4) + 100); },
         "its section headers lie past the end of the file"},
        {"section headers of another size", [](std::string& f) { SetField(f, 46, 2, 44); },
         "its section headers are 44 bytes each, not 40"},
        {"no program headers", [](std::string& f) { SetField(f, 44, 2, 0); },
         "it has no program headers: not a linked program"},
        {"program headers past the end", [&](std::string& f) { SetField(f, 28, 4, 0xFFFFFF00); },
         "its program headers lie past the end of the file"},
        {".text past the end",
         [&](std::string& f) { SetField(f, text + 20, 4, static_cast<std::uint32_t>(f.size())); },
         "section " + index(text) + " lies past the end of the file (bytes " + hex(textOffset) +
             " to " + hex(textOffset + original.size() - 1) + " of " + size + ")"},
        {"a segment past the end",
         [&](std::string& f) { SetField(f, SegmentHeader(f, 0) + 4, 4, 0xFFFFFFF0); },
         "segment 0 lies past the end of the file (bytes 0xFFFFFFF0 to " +
             hex(0xFFFFFFF0ull + firstSegmentSize - 1) + " of " + size + ")"},
        {"overlapping sections",
         [&](std::string& f) {
             // Moves the start of .data to 2 bytes into .text, so that the two claim the same
             // bytes of the file while each still lies within it.
             SetField(f, data + 16, 4, static_cast<std::uint32_t>(textOffset + 2));
         },
         "sections " + index(text) + " (.text) and " + index(data) +
             " (.data) overlap in the file"},
        {"overlapping segments",
         [&](std::string& f) { SetField(f, SegmentHeader(f, 1) + 12, 4, 0x10); },
         "segments 0 and 1 overlap at address 0x10"},
        {"a damaged device note",
         [&](std::string& f) {
             // The first word of a note is the length of its owner's name. Changing it to 5 leaves
             // the bytes after it as they were, so length and contents no longer fit together.
             SetField(f, Field(f, SectionHeader(f, ".note.gnu.avr.deviceinfo") + 16, 4), 4, 5);
         },
         "its device note (.note.gnu.avr.deviceinfo) is damaged"},
        {"a device note's description longer than its section",
         [&](std::string& f) {
             // The second word, 4 bytes in, is the length of the description, here made far longer
             // than the section that holds it.
             SetField(f, Field(f, SectionHeader(f, ".note.gnu.avr.deviceinfo") + 16, 4) + 4, 4,
                      0x7FFFFFF0);
         },
         "its device note (.note.gnu.avr.deviceinfo) is damaged"},
        {"a symbol's name outside its table",
         [&](std::string& f) { SetField(f, symbols + 16 * symbol, 4, 0x7FFFFFFF); },
         "the name of symbol " + std::to_string(symbol) + " lies outside its table"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Each case starts from the undamaged file, so one patch cannot hide or cause the fault of
        // another.
        std::string damaged = original;
        c.patch(damaged);
        const std::string file = dir.Write("damaged.elf", damaged);
        // The fault must read the same whether the part comes from -p or not, and whether the
        // format is named or recognised. Recognition still works because all the patches leave the
        // first four bytes alone; the shortest cut keeps exactly those.
        for (const auto& args : {std::vector<std::string>{"--", file},
                                 {"-p", "m328p", "-i", "elf", file},
                                 {"-r", "-s", "gnu", "-p", "m328p", file}}) {
            const RunResult run = Kestrow(args);
            EXPECT_EQ(run.out, "");
            // The whole of standard error is compared, so a second message or a stray warning
            // fails the case as well.
            EXPECT_EQ(run.err, "kestrow: Not a usable 8-bit AVR ELF file: " + c.fault + "\n");
            EXPECT_EQ(run.status, failed);
        }
    }
}
