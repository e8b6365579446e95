// The option forms of kestrow's command line beside the historic one: which
// shapes list, which are usage errors, and where their messages go.
#include <algorithm>
#include <string>
#include <vector>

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
    for (const auto& args : {std::vector<std::string>{"-p", "m328p", hex},
                             {"-pm328p", hex},
                             {"--part=ATmega328P", hex},
                             {"--part", "atmega328p", hex},
                             {"-p", "M328P", "--", hex}}) {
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
        std::vector<std::string> args = c.options;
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
    const std::string usage = RunProgram({kestrow}).out;
    ASSERT_EQ(usage.rfind("Kestrow v2.04Beta \n", 0), 0u);
    const struct {
        std::vector<std::string> args;
        std::string out;  // "usage" for the historic usage text
        std::string err;
        int status;
    } cases[] = {
        // Shapes the historic program answered with its usage text still get it.
        {{"-x"}, "usage", "", failed},
        {{"-p"}, "usage", "", failed},
        {{"--part=m328p"}, "usage", "", failed},
        {{"-x", hex, "F"}, "usage", "", failed},
        {{"-p", "m328p", hex, "F"}, "usage", "", failed},
        {{"-p", "m328p", "--", hex, "F"}, "usage", "", failed},
        {{"--", hex, "F", "x"}, "usage", "", failed},
        // Two arguments were a listing before: the option forms explain.
        {{"-x", hex}, "", "kestrow: unknown option '-x'\n" + Hint(), failed},
        {{"--bogus", hex}, "", "kestrow: unknown option '--bogus'\n" + Hint(), failed},
        {{"--help=yes", hex}, "", "kestrow: option '--help' takes no value\n" + Hint(), failed},
        {{"-p", "m328p"}, "", "kestrow: no HEXFILE given\n" + Hint(), failed},
        {{"--", hex},
         "",
         "kestrow: no DEVICE given: a letter (F or M) after HEXFILE, or -p PART before it\n" +
             Hint(),
         failed},
        {{"-p", "m161", hex, "M"}, "usage", "", failed},
        {{"-pm161", hex, "M"}, "usage", "", failed},
        {{"--part=m161", hex, "M"}, "usage", "", failed},
        {{"--part=m161", "--", hex}, "", "", 0},
        // Information, on standard output, exit 0.
        {{"-V"}, "kestrow 2.04Beta\n", "", 0},
        {{"--version"}, "kestrow 2.04Beta\n", "", 0},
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
        for (const std::string& a : c.args) shown += " " + (a == hex ? "HEXFILE" : a);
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

TEST(Options, HelpAndPartListing) {
    const RunResult help = Kestrow({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind("Kestrow v2.04Beta \n", 0), 0u);
    for (const char* option : {"-p, --part=PART", "--list-parts", "-h, --help", "-V, --version"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    EXPECT_EQ(Kestrow({"-h"}).out, help.out);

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
    EXPECT_EQ(std::count(parts.out.begin(), parts.out.end(), '\n'), 261);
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
    EXPECT_EQ(fromInput.status, 0) << fromInput.err;
    EXPECT_EQ(fromInput.out, fromFile.out);
    const RunResult letter = RunProgram({kestrow, "--", "-", "F"}, "", Session::kInherited, hex);
    EXPECT_EQ(letter.out, Kestrow({hex, "F"}).out);
    // Nothing on standard input: an empty image.
    EXPECT_EQ(Kestrow({"-p", "m328p", "-"}).err, "kestrow: standard input holds no flash data\n");
}
