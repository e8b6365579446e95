// The option forms of kestrow's command line beside the historic one: which
// shapes list, which are usage errors, and where their messages go.
#include <algorithm>
#include <string>
#include <vector>

#include "command_line.h"
#include "listing_support.h"
#include "support.h"

using namespace test_support;

namespace {

const std::string kestrow = KESTROW_BINARY;
constexpr int failed = 255;  // -1 as the shell sees it

// ldi r16, 0x20; out 0x05, r16; sbi 0x04, 5; rjmp to itself.
const std::vector<std::uint16_t> program = {0xE200, 0xB905, 0x9A25, 0xCFFF};

std::string Hint() {
    return "Try '" + kestrow + " --help' for more information.\n";
}

RunResult Kestrow(std::vector<std::string> args) {
    args.insert(args.begin(), kestrow);
    return RunProgram(args);
}

}  // namespace

TEST(Options, PartNamesTheDeviceAndItsIoNames) {
    TempDir dir;
    const std::string hex = dir.Write("a.hex", HexFile(Bytes(program)));
    for (const auto& args : {std::vector<std::string>{"--plain", "-p", "m328p", hex},
                             {"--plain", "-pm328p", hex},
                             {"--plain", "--part=ATmega328P", hex},
                             {"--plain", "--part", "atmega328p", hex},
                             {"--plain", "-p", "M328P", "--", hex}}) {
        SCOPED_TRACE(args[0]);
        const RunResult run = Kestrow(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        // PORTB and DDRB are I/O addresses 0x05 and 0x04 on the ATmega328P.
        EXPECT_NE(run.out.find("\t\t.device ATmega328P\n"), std::string::npos);
        EXPECT_NE(run.out.find("\t\t.equ\tPORTB\t=$05\n\t\t.equ\tDDRB\t=$04\n"), std::string::npos);
        EXPECT_NE(run.out.find("\t\tout\tPORTB, r16\t\t; 0001 B905\n"
                               "\t\tsbi\tDDRB, 5\t; 0002 9A25\n"),
                  std::string::npos)
            << run.out;
    }
}

TEST(Options, TheHistoricPartsThroughOptionsListAsTheirLetters) {
    TempDir dir;
    // Words that show the device: a wrapping rjmp, a far call above 0x0FFF,
    // I/O names in and outside the historic set.
    const std::string hex =
        dir.Write("a.hex", HexFile(Bytes({0xC800, 0x940E, 0x1234, 0xB905, 0x9A25, 0xBF0F})));
    const struct {
        std::vector<std::string> options;
        const char* letter;
    } cases[] = {
        {{"-p", "AT90S8515"}, "F"}, {{"-p", "8515"}, "F"}, {{"--part=atmega161"}, "M"},
        {{"-p", "m161"}, "M"},      {{"--"}, "F"},         {{"--"}, "MEGA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options[0] + " for " + c.letter);
        const RunResult historic = Kestrow({hex, c.letter});
        // The listing of the historic form is the plain one.
        std::vector<std::string> args = {"--plain"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(hex);
        if (c.options[0] == "--") args.push_back(c.letter);
        const RunResult run = Kestrow(args);
        EXPECT_EQ(run.out, historic.out);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
    }
}

TEST(Options, ShapesOfTheCommandLine) {
    TempDir dir;
    const std::string hex = dir.Write("a.hex", HexFile(Bytes(program)));
    // The program's bytes as one S1 record.
    const std::string srec = dir.Write("a.srec", "S10B000000E205B9259AFFCFC7\n");
    const std::string usage = RunProgram({kestrow}).out;
    ASSERT_EQ(usage.rfind("Kestrow v2.04Beta \n", 0), 0u);
    const struct {
        std::vector<std::string> args;
        std::string out;  // "usage" for the historic usage text
        std::string err;
        int status;
    } cases[] = {
        // Without an argument that starts with '-', any count but two is the usage text.
        {{}, "usage", "", failed},
        {{hex}, "usage", "", failed},
        {{hex, "F", "x"}, "usage", "", failed},
        // With one, every fault is a message on standard error, whatever the count.
        {{"-x"}, "", "kestrow: unknown option '-x'\n" + Hint(), failed},
        {{"-x", hex}, "", "kestrow: unknown option '-x'\n" + Hint(), failed},
        {{"-x", hex, "F"}, "", "kestrow: unknown option '-x'\n" + Hint(), failed},
        {{"--bogus", hex}, "", "kestrow: unknown option '--bogus'\n" + Hint(), failed},
        {{"--bogus=1", hex}, "", "kestrow: unknown option '--bogus'\n" + Hint(), failed},
        {{"-p", "m88", "--bogus", hex}, "", "kestrow: unknown option '--bogus'\n" + Hint(), failed},
        {{"-p"}, "", "kestrow: option '-p' needs a PART\n" + Hint(), failed},
        {{"--part"}, "", "kestrow: option '--part' needs a PART\n" + Hint(), failed},
        {{"--p"},
         "",
         "kestrow: option '--p' is ambiguous; possibilities: '--part' '--plain'\n" + Hint(),
         failed},
        {{"--pa"}, "", "kestrow: option '--part' needs a PART\n" + Hint(), failed},
        {{"--syntax=nasm", hex, "F"},
         "",
         "kestrow: unknown syntax 'nasm': avra or gnu\n" + Hint(),
         failed},
        {{"-s"}, "", "kestrow: option '-s' needs a SYNTAX\n" + Hint(), failed},
        {{"--plain=1", hex, "F"},
         "",
         "kestrow: option '--plain' takes no value\n" + Hint(),
         failed},
        {{"-i"}, "", "kestrow: option '-i' needs a FORMAT\n" + Hint(), failed},
        {{"--input-format"},
         "",
         "kestrow: option '--input-format' needs a FORMAT\n" + Hint(),
         failed},
        {{"--input-format=bogus", hex, "F"},
         "",
         "kestrow: unknown input format 'bogus'; the formats are ihex, srec, binary and elf\n" +
             Hint(),
         failed},
        {{"-i", "SRECORD", "-x", hex, "F"},
         "",
         "kestrow: unknown input format 'SRECORD'; the formats are ihex, srec, binary and elf\n" +
             Hint(),
         failed},
        {{"-i", "srec", "-p", "m88"}, "", "kestrow: no HEXFILE given\n" + Hint(), failed},
        {{"-p", "m328p"}, "", "kestrow: no HEXFILE given\n" + Hint(), failed},
        {{"--part=m328p"}, "", "kestrow: no HEXFILE given\n" + Hint(), failed},
        {{"-r", "-p", "m88"}, "", "kestrow: no HEXFILE given\n" + Hint(), failed},
        {{"--", hex},
         "",
         "kestrow: no DEVICE given: a letter (F or M) after HEXFILE, or -p PART before it\n" +
             Hint(),
         failed},
        {{"-p", "m88", hex, "extra"},
         "",
         "kestrow: give either -p PART or a DEVICE letter, not both\n" + Hint(),
         failed},
        {{"-p", "m88", hex, "F", "x"}, "", "kestrow: too many arguments\n" + Hint(), failed},
        {{"--", hex, "F", "x"}, "", "kestrow: too many arguments\n" + Hint(), failed},
        {{"-p", "m328p", hex, "M"},
         "",
         "kestrow: give either -p PART or a DEVICE letter, not both\n" + Hint(),
         failed},
        {{"-p", "m328p", "--", hex, "F"},
         "",
         "kestrow: give either -p PART or a DEVICE letter, not both\n" + Hint(),
         failed},
        {{"-pm161", hex, "M"},
         "",
         "kestrow: give either -p PART or a DEVICE letter, not both\n" + Hint(),
         failed},
        // No DEVICE starts with '-': standard input twice, a name after "--".
        {{"-p", "m328p", "-", "-"},
         "",
         "kestrow: '-' is a second HEXFILE (standard input); kestrow lists one file at a time\n" +
             Hint(),
         failed},
        {{"-p", "m328p", "--", hex, "--plain"},
         "",
         "kestrow: '--plain' is a second HEXFILE (after '--' no argument is an option); kestrow "
         "lists one file at a time\n" +
             Hint(),
         failed},
        // Options that take no value refuse one.
        {{"--help=yes", hex}, "", "kestrow: option '--help' takes no value\n" + Hint(), failed},
        {{"--version=1"}, "", "kestrow: option '--version' takes no value\n" + Hint(), failed},
        {{"--list-parts=1"},
         "",
         "kestrow: option '--list-parts' takes no value\n" + Hint(),
         failed},
        {{"--list-parts=foo"},
         "",
         "kestrow: option '--list-parts' takes no value\n" + Hint(),
         failed},
        {{"--round-trip=no", "-p", "m88", hex},
         "",
         "kestrow: option '--round-trip' takes no value\n" + Hint(),
         failed},
        {{"--ro=no", hex, "F"},
         "",
         "kestrow: option '--round-trip' takes no value\n" + Hint(),
         failed},
        // Listings: "--" alone, a prefix of a long option, options after the file.
        {{"--part=m161", "--", hex}, "", "", 0},
        {{"--round", hex, "F"}, "", "", 0},
        {{"--pa=m88", hex}, "", "", 0},
        {{"--pl", "-s", "gnu", hex, "F"}, "", "", 0},
        {{"--syn=avra", hex, "F"}, "", "", 0},
        {{hex, "-p", "m88"}, "", "", 0},
        {{hex, "--", "F"}, "", "", 0},
        {{"-i", "srec", srec, "F"}, "", "", 0},
        {{"-isrec", "-p", "m88", srec}, "", "", 0},
        {{"--input=srec", srec, "F"}, "", "", 0},
        {{"--input-format", "ihex", hex, "F"}, "", "", 0},
        {{srec, "M", "--in=binary"}, "", "", 0},
        // Values in any case, as part names are.
        {{"-i", "SREC", srec, "F"}, "", "", 0},
        {{"--input-format=Binary", "-p", "m88", srec}, "", "", 0},
        {{"-s", "GNU", hex, "F"}, "", "", 0},
        {{"--syntax=Avra", hex, "F"}, "", "", 0},
        // A round trip needs an assembler that knows the part.
        {{"-r", "-p", "x128a4u", hex},
         "",
         "kestrow: --round-trip: avra does not know the ATxmega128A4U; with --syntax=gnu the "
         "listing is for avr-gcc, which does\n",
         failed},
        {{"-r", "-s", "gnu", "-p", "x128a4u", hex}, "", "", 0},
        {{"-r", "-p", "m4809", hex},
         "",
         "kestrow: --round-trip: avra does not know the ATmega4809; with --syntax=gnu the "
         "listing is for avr-gcc, which does\n",
         failed},
        {{"-r", "-s", "gnu", "-p", "t1614", hex}, "", "", 0},
        // Information, on standard output, exit 0.
        {{"-V"}, "kestrow 2.04Beta\n", "", 0},
        {{"--version"}, "kestrow 2.04Beta\n", "", 0},
        {{"--vers"}, "kestrow 2.04Beta\n", "", 0},
        // An unknown part is a failure that suggests names.
        {{"-p", "atmega382p", hex},
         "",
         "kestrow: unknown part 'atmega382p'; did you mean ATmega328P, ATmega32, ATmega32A? "
         "(kestrow --list-parts lists the parts it knows)\n",
         failed},
        {{"--part=zz9", hex},
         "",
         "kestrow: unknown part 'zz9' (kestrow --list-parts lists the parts it knows)\n",
         failed},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const std::string& a : c.args)
            shown += " " + (a == hex ? "HEXFILE" : a == srec ? "SRECFILE" : a);
        SCOPED_TRACE("kestrow" + shown);
        const RunResult run = Kestrow(c.args);
        if (c.out == "usage") {
            EXPECT_EQ(run.out, usage);
        } else if (c.status == 0 && c.out.empty()) {
            EXPECT_EQ(run.out.rfind("; Kestrow v2.04Beta \n", 0), 0u) << "a listing";
        } else {
            EXPECT_EQ(run.out, c.out);
        }
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.status, c.status);
    }
}

// The help text is a golden file, with {program} where the name as typed stands.
TEST(Options, HelpAndPartListing) {
    const RunResult help = Kestrow({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    std::string golden = ReadFile(std::string(KESTROW_GOLDEN) + "/help.txt");
    for (std::size_t at = 0; (at = golden.find("{program}", at)) != std::string::npos;
         at += kestrow.size())
        golden.replace(at, 9, kestrow);
    EXPECT_EQ(help.out, golden);
    EXPECT_EQ(Kestrow({"-h"}).out, help.out);
    EXPECT_EQ(Kestrow({"--he"}).out, help.out);

    const RunResult parts = Kestrow({"--list-parts"});
    EXPECT_EQ(parts.status, 0);
    // Name, id, flash words, EEPROM bytes, architecture and vectors, in columns
    // wide enough for the longest.
    EXPECT_NE(parts.out.find("\nATmega328P      m328p        16384  1024 avr5       26\n"),
              std::string::npos);
    EXPECT_NE(parts.out.find("\nATmega32HVBREVB m32hvbrevb   16384  1024 avr5       "),
              std::string::npos);
    EXPECT_NE(parts.out.find("\nATxmega384C3    x384c3      200704  4096 avrxmega6 127\n"),
              std::string::npos);
    EXPECT_EQ(parts.out.rfind("AT90S1200       1200           512    64 avr1        4\n", 0), 0u);
    EXPECT_NE(parts.out.find("\nATmega4809      m4809        24576   256 avrxmega3  40\n"),
              std::string::npos);
    EXPECT_NE(parts.out.find("\nAVR128DA48      avr128da48   65536   512 avrxmega4  58\n"),
              std::string::npos);
    EXPECT_EQ(std::count(parts.out.begin(), parts.out.end(), '\n'), 359);
}

TEST(Options, MessagesGoToStandardErrorAndNothingToStandardOutput) {
    TempDir dir;
    const std::string missing = dir.Path("missing.hex");
    const struct {
        const char* why;
        std::string path;
        std::string err;
    } cases[] = {
        {"missing file", missing, "kestrow: Can't open " + missing + "\n"},
        {"syntax error", dir.Write("bad.hex", ":1\n"),
         "kestrow: Syntax error in HEX-File: Length error. Line #1\n"},
        {"no data", dir.Write("empty.hex", ":00000001FF\n"),
         "kestrow: " + dir.Path("empty.hex") + " holds no flash data\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        for (const auto& args :
             {std::vector<std::string>{"-p", "t85", c.path}, {"--", c.path, "F"}}) {
            const RunResult run = Kestrow(args);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, c.err);
            EXPECT_EQ(run.status, failed);
        }
    }
}

// "-" reads standard input in the option forms; in the historic form it is
// a file name like any other (and then no historic form: it starts with -).
TEST(Options, DashReadsStandardInput) {
    TempDir dir;
    const std::string hex = dir.Write("a.hex", HexFile(Bytes(program)));
    const RunResult fromFile = Kestrow({"-p", "m328p", hex});
    const RunResult fromInput =
        RunProgram({kestrow, "-p", "m328p", "-"}, "", Session::kInherited, hex);
    const RunResult letter =
        RunProgram({kestrow, "--plain", "--", "-", "F"}, "", Session::kInherited, hex);
    EXPECT_EQ(fromInput.status, 0) << fromInput.err;
    EXPECT_EQ(fromInput.out, fromFile.out);
    EXPECT_EQ(letter.out, Kestrow({hex, "F"}).out);
    // Nothing on standard input: an empty image.
    EXPECT_EQ(Kestrow({"-p", "m328p", "-"}).err, "kestrow: standard input holds no flash data\n");
#ifndef _WIN32
    // Standard input that cannot be read (a directory: POSIX opens one for
    // reading, Windows does not) is called by its name as well.
    const RunResult unreadable =
        RunProgram({kestrow, "-p", "m328p", "-"}, "", Session::kInherited, dir.path().string());
    EXPECT_EQ(unreadable.err, "kestrow: Can't open standard input\n");
    EXPECT_EQ(unreadable.out, "");
    EXPECT_EQ(unreadable.status, failed);
#endif
}

// One version: --version, the listing's title and both manual pages' headers.
TEST(Options, OneVersionEverywhere) {
    const RunResult run = Kestrow({"--version"});
    ASSERT_EQ(run.out.rfind("kestrow ", 0), 0u);
    const std::string version = run.out.substr(8, run.out.size() - 9);
    EXPECT_EQ(Kestrow({}).out.rfind("Kestrow v" + version + " \n", 0), 0u);
    const std::string manual = ReadFile(std::string(KESTROW_MANUALS) + "/kestrow.1");
    EXPECT_NE(manual.find("\"kestrow " + version + "\" \"User Commands\""), std::string::npos);
}

// Any prefix that one long name alone has is that name; a shared one names them all.
TEST(Options, LongOptionPrefixes) {
    const LongOptionName names[] = {{"part"}, {"plain"}, {"round-trip"}};
    const struct {
        const char* typed;
        std::size_t index;
        const char* error;
    } cases[] = {
        {"part", 0, ""},
        {"par", 0, ""},
        {"pl", 1, ""},
        {"r", 2, ""},
        {"round-trip", 2, ""},
        {"p", 0, "option '--p' is ambiguous; possibilities: '--part' '--plain'"},
        {"parts", 0, "unknown option '--parts'"},
        {"", 0, "unknown option '--'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const LongOptionMatch match = MatchLongOption(c.typed, names);
        EXPECT_EQ(match.error, c.error);
        if (match.error.empty()) {
            EXPECT_EQ(match.index, c.index);
        }
    }
}

// An image far larger than the part: the message says so before anything else.
TEST(Options, AnImageLargerThanThePartIsNamedAsSuch) {
    TempDir dir;
    // 2048 bytes of ldi words for the ATtiny10, which has 1024 bytes of flash and no EEPROM.
    const std::string hex =
        dir.Write("a.hex", HexFile(Bytes(std::vector<std::uint16_t>(1024, 0xE000))));
    const std::string tooLarge =
        "kestrow: warning: the image holds 2048 bytes, more than the 1024 bytes of flash of the "
        "ATtiny10; check that -p names the part it is for\n";
    // A part without EEPROM takes no EEPROM data, with or without a round trip:
    // no assembler takes an .eseg block for it.
    for (const bool roundTrip : {false, true}) {
        SCOPED_TRACE(roundTrip ? "-r" : "");
        const RunResult run = Kestrow(roundTrip ? std::vector<std::string>{"-r", "-p", "t10", hex}
                                                : std::vector<std::string>{"-p", "t10", hex});
        EXPECT_EQ(run.status, failed);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, tooLarge +
                               "kestrow: 1024 bytes of EEPROM data do not fit the 0 bytes of "
                               "EEPROM of the ATtiny10\n");
    }
    // Within flash and EEPROM together, the EEPROM warning alone: 1024 + 64 bytes for the ATtiny13.
    const std::string fits =
        dir.Write("b.hex", HexFile(Bytes(std::vector<std::uint16_t>(544, 0xE000))));
    EXPECT_EQ(Kestrow({"-p", "t13", fits}).err, "");
}

// Fuse bytes the part does not have are left out, with a warning; those it
// has keep their names.
TEST(Options, FuseBytesBeyondThePartsAreLeftOut) {
    TempDir dir;
    const std::string code = HexFile(Bytes(program));
    const struct {
        const char* part;
        std::vector<std::uint8_t> fuses;
        std::string named, absent, warning;
    } cases[] = {
        {"m328p",
         {0xE2, 0xD9, 0xFD},
         ";\tlfuse\t0xE2\n;\thfuse\t0xD9\n;\tefuse\t0xFD\n;-",
         "fuse3",
         ""},
        {"m328p",
         {0xE2, 0xD9, 0xFD, 0x11, 0x22},
         ";\tlfuse\t0xE2\n;\thfuse\t0xD9\n;\tefuse\t0xFD\n;-",
         "fuse3",
         "kestrow: warning: fuse bytes at 0x820003 to 0x820004 are given, the ATmega328P has 3; "
         "they are left out\n"},
        {"t10",
         {0xFE, 0x00},
         ";\tfuse\t0xFE\n;-",
         "fuse1",
         "kestrow: warning: fuse bytes at 0x820001 to 0x820001 are given, the ATtiny10 has 1; "
         "they are left out\n"},
        {"x128a4u",
         {0, 1, 2, 3, 4, 5, 6},
         ";\tfuse0\t0x00\n;\tfuse1\t0x01\n",
         "fuse6",
         "kestrow: warning: fuse bytes at 0x820006 to 0x820006 are given, the ATxmega128A4U has "
         "6; they are left out\n"},
        // The AVR8X parts by avrdude's names, a byte it does not name by its number.
        {"t1614",
         {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A},
         ";\twdtcfg\t0x10\n;\tbodcfg\t0x11\n;\tosccfg\t0x12\n;\tfuse3\t0x13\n"
         ";\ttcd0cfg\t0x14\n;\tsyscfg0\t0x15\n;\tsyscfg1\t0x16\n;\tappend\t0x17\n"
         ";\tbootend\t0x18\n;\tfuse9\t0x19\n;-",
         "fuse10",
         "kestrow: warning: fuse bytes at 0x82000A to 0x82000A are given, the ATtiny1614 has 10; "
         "they are left out\n"},
        {"avr128da48",
         {0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29},
         ";\tsyscfg1\t0x26\n;\tcodesize\t0x27\n;\tbootsize\t0x28\n;\tfuse9\t0x29\n;-",
         "append",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.part) + " " + std::to_string(c.fuses.size()));
        const std::string hex =
            dir.Write("f.hex", code + HexRecord(0, 4, {0x00, 0x82}) + HexRecord(0, 0, c.fuses));
        const RunResult run = Kestrow({"-p", c.part, hex});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, c.warning);
        EXPECT_NE(run.out.find(c.named), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find(c.absent), std::string::npos) << run.out;
    }
}
