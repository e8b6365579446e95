// The kestrow program as a user runs it: arguments, device letters, what
// reaches standard output and the exit status.
#include <string>

#include "listing_support.h"
#include "support.h"

using namespace test_support;

namespace {

const std::string kestrow = KESTROW_BINARY;
constexpr int failed = 255;  // -1 as the shell sees it

// The program name goes in twice because the usage text repeats it as typed. The tests compare the
// whole string, so the blank after "Beta" counts too.
std::string Usage(const std::string& program) {
    return "Kestrow v2.04Beta \n"
           "Disassembles an AVR flash image in Intel HEX format into assembler source.\n"
           "\n"
           "Usage: " +
           program +
           " [HEXFILE] [F=FUN(def.)|M=MEGA] > MYFILE.ASM\n"
           "\n"
           "Example: " +
           program + " myflash.hex F > myflash.asm\n";
}

}  // namespace

TEST(CommandLine, WrongArgumentCountPrintsUsageWithTheNameAsTyped) {
    TempDir dir;
    const std::string hex = dir.Write("a.hex", HexFile(Bytes({0x0000})));
    // Zero, one and three arguments, the counts on either side of the accepted two. The first
    // element spells out its type because the loop deduces the list's element type from it; the
    // bare braces after it then convert.
    for (const auto& args :
         {std::vector<std::string>{kestrow}, {kestrow, hex}, {kestrow, hex, "F", "x"}}) {
        const RunResult run = RunProgram(args);
        EXPECT_EQ(run.out, Usage(kestrow));
        EXPECT_EQ(run.status, failed);
    }
}

TEST(CommandLine, DeviceLetterSelectsTheDevice) {
    TempDir dir;
    const std::string hex = dir.Write("a.hex", HexFile(Bytes({0x0000})));
    // One nop at word 0, then the footer. The device changes the header alone, so the cases share
    // this body.
    const std::string body = "\t\tnop\t\t\t\t; 0000 0000\n" + footer;
    // The first letter decides: "MEGA" selects as "m" does, and an unknown letter or an empty
    // option gives the default listing with status 0, not an error.
    const struct {
        const char* option;
        bool mega;
    } cases[] = {{"m", true},
                 {"M", true},
                 {"MEGA", true},
                 {"mega", true},
                 {"F", false},
                 {"f", false},
                 {"FUN", false},
                 {"x", false},
                 {"Z", false},
                 {"", false},
                 // The letters around m: only m itself, in either case, is the ATmega161.
                 {"l", false},
                 {"n", false},
                 {"L", false},
                 {"N", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("option '") + c.option + "'");
        const RunResult run = RunProgram({kestrow, hex, c.option});
        EXPECT_EQ(run.out, Header(c.mega) + body);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
    }
}

TEST(CommandLine, FailuresPrintOneLineAndExitWithMinusOne) {
    TempDir dir;
    const std::string missing = dir.Path("missing.hex");
    const struct {
        const char* why;
        std::string path;
        // All of standard output, where the messages go. It is empty for the files without data,
        // where only the exit status tells of the failure.
        std::string out;
    } cases[] = {
        {"missing file", missing, "Can't open " + missing + "\n"},
        {"directory", dir.path().string(), "Can't open " + dir.path().string() + "\n"},
        {"syntax error", dir.Write("bad.hex", ":00000001FF\n:1\n"),
         "Syntax error in HEX-File: Length error. Line #2\n"},
        {"no data at all", dir.Write("empty.hex", ":00000001FF\n"), ""},
        {"empty file", dir.Write("zero.hex", ""), ""},
        {"binary garbage",
         dir.Write("garbage.hex", std::string("\x7F"
                                              "ELF\0\x01\x02:\xFF",
                                              9)),
         "Syntax error in HEX-File: Characters found which are not allowed. Line #1\n"},
        {"a megabyte line", dir.Write("long.hex", ":" + std::string(1 << 20, '0') + "\n"),
         "Syntax error in HEX-File: Data record length error. Line #1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const RunResult run = RunProgram({kestrow, c.path, "F"});
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.status, failed);
    }
}

TEST(CommandLine, UnwritableOutputIsAFailure) {
    REQUIRE_POSIX("/dev/full");
    TempDir dir;
    const std::string hex = dir.Write("a.hex", HexFile(Bytes({0x0000})));
    // A listing and the usage text. The usage run exits with 255 in any case, so there only the
    // message shows that the failed write was noticed.
    for (const auto& args : {std::vector<std::string>{kestrow, hex, "F"}, {kestrow}}) {
        const RunResult run = RunProgram(args, "/dev/full");
        EXPECT_EQ(run.status, failed);
        EXPECT_EQ(run.err, "kestrow: cannot write to standard output: No space left on device\n");
    }
}
