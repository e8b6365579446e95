// kestrow: lists the flash image in an Intel HEX file (with options also in
// S-records or a binary) as AVR assembler source.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "command_line.h"
#include "disassembler.h"
#include "header.h"
#include "input_device.h"
#include "standard_streams.h"

namespace {

// Begins the error messages and the version line; usage texts show the name the program was called
// by instead.
constexpr char programName[] = "kestrow";

// The short usage goes to standard output, yet main counts it as a failure, unlike the full help.
void PrintUsage(const char* program) {
    std::printf("%s\n", programTitle);
    std::printf("Disassembles an AVR flash image in Intel HEX format into assembler source.\n");
    std::printf("\n");
    std::printf("Usage: %s [HEXFILE] [F=FUN(def.)|M=MEGA] > MYFILE.ASM\n", program);
    std::printf("\n");
    std::printf("Example: %s myflash.hex F > myflash.asm\n", program);
}

// The format takes programTitle first and then `program` five times, four for the usage lines and
// one for the example. A line added with another %s needs its own argument in the same place.
void PrintHelp(const char* program) {
    std::printf(
        "%s\n"
        "Disassembles an AVR flash image in Intel HEX format into assembler source;\n"
        "with options also from Motorola S-records, a raw binary or an ELF file.\n"
        "\n"
        "Usage: %s HEXFILE DEVICE > MYFILE.ASM\n"
        "       %s [OPTIONS] HEXFILE DEVICE > MYFILE.ASM\n"
        "       %s [OPTIONS] -p PART HEXFILE > MYFILE.ASM\n"
        "       %s [OPTIONS] ELFFILE > MYFILE.ASM\n"
        "\n"
        "DEVICE is a letter: M (or any word that starts with m or M) for the ATmega161,\n"
        "anything else, F for instance, for the AT90S8515. With options, HEXFILE \"-\"\n"
        "reads standard input, messages go to standard error, and data records at\n"
        "0x810000 and up (avr-gcc's EEPROM section) join the EEPROM data block.\n"
        "\n"
        "Options:\n"
        "  -p, --part=PART      the part the image is for, by name (ATmega328P) or by\n"
        "                       avrdude's id (m328p), in any case; an ELF file names\n"
        "                       its own (avr-libc's device note), and -p must agree\n"
        "  -i, --input-format=FORMAT\n"
        "                       ihex (Intel HEX), srec (Motorola S-records: S1, S2 or S3\n"
        "                       data, EEPROM at 0x810000 as in HEX), binary (flash\n"
        "                       bytes from address 0) or elf (a program avr-gcc linked:\n"
        "                       its segments where avr-objcopy puts them, its symbols);\n"
        "                       without it a file that begins with 0x7F 'E' 'L' 'F' is\n"
        "                       read as ELF, one whose first byte is S as S-records,\n"
        "                       any other as Intel HEX\n"
        "      --symbols=FILE   the program's symbols as avr-nm writes them (avr-nm -n\n"
        "                       -S firmware.elf, or -f sysv, which also tells functions\n"
        "                       from objects), in place of those of an ELF file\n"
        "  -s, --syntax=SYNTAX  the assembler the listing is for: avra (the default) or\n"
        "                       gnu (avr-as, through avr-gcc -nostdlib -mmcu=PART FILE.S)\n"
        "  -r, --round-trip     a listing that its assembler assembles back to the very\n"
        "                       same image: data, and forms the part lacks, as data words\n"
        "      --plain          the listing word by word: no flow pass, no data rows, no\n"
        "                       names of vectors and extended I/O, no skipped runs\n"
        "      --cycles         each instruction's cycles on the part's core and the\n"
        "                       status flags it changes, after its comment: 1 HSVNZC\n"
        "                       (add), 1/2 (a branch not taken/taken), 1-3 (a skip over\n"
        "                       a two-word instruction)\n"
        "      --list-parts     list the parts: name, id, flash words, EEPROM bytes,\n"
        "                       family, vectors\n"
        "  -h, --help           show this help\n"
        "  -V, --version        show the version\n"
        "  --                   end the options\n"
        "\n"
        "Example: %s -r -p m328p firmware.hex > firmware.dis.asm\n",
        programTitle, program, program, program, program, program);
}

// Prints the columns in the order the help text gives for --list-parts. The widths are minimums: a
// longer name shifts the rest of its row and is not cut. The numbers are converted because %u
// needs an unsigned int, whatever type the part stores.
void PrintParts() {
    for (const Part& part : Parts())
        std::printf("%-15s %-11s %6u %5u %-9s %3u\n", part.name, part.shortId,
                    unsigned{part.flashWords}, unsigned{part.eepromBytes}, part.family,
                    static_cast<unsigned>(part.vectors.size()));
}

// A listing that did not reach its destination must not look like success.
bool OutputWritten() {
    // Two tests, because output may fail at two moments: the flush reports what was still
    // buffered, while ferror remembers an earlier write that failed and whose bytes are no longer
    // there to flush.
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
    // Goes to standard error, since standard output is the stream that failed.
    std::fprintf(stderr, "%s: cannot write to standard output: %s\n", programName,
                 std::strerror(errno));
    return false;
}

// The message starts with the fixed program name, but the hint repeats the name the user typed, so
// that the suggested command can be run as it stands.
void UsageError(const char* program, const std::string& error) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", programName,
                 error.c_str(), program);
}

// Returns whether the listing succeeded, with the reason for a failure already reported where
// there is one. A part on the command line goes straight to a Disassembler; otherwise the input is
// opened first and asked for its part.
bool List(const CommandLine& line, const char* program) {
    // Covers the Disassembler's own allocation and also all that reading and listing allocate, so
    // running out of memory at any of these steps ends in one message and a failure.
    try {
        // Its image and bitsets: too large for the stack of every platform.
        if (line.part)
            return std::make_unique<Disassembler>(*line.part, stdout, line.settings)
                ->Run(line.hexFile);
        // No part given: the input names it, or the command line lacks it.
        Input input({line.hexFile, line.settings.standardInputAsDash && line.hexFile == "-"},
                    line.settings.inputFormat);
        // The same Input is asked for its part here and listed below. Opening it by name a second
        // time would not do for standard input, which can be consumed only once.
        const InputDevice found = PartNamedBy(input);
        if (!found.part) {
            // Only an input that is not ELF makes the lacking part a mistake in the command line,
            // which earns the hint at --help. An ELF file with a fault, without a named device or
            // with an unknown one gets its message alone.
            if (found.usageError) {
                UsageError(program, found.error);
            } else {
                std::fprintf(stderr, "%s: %s\n", programName, found.error.c_str());
            }
            return false;
        }
        // `input` outlives the Disassembler, a temporary that is destroyed at the end of this
        // statement.
        return std::make_unique<Disassembler>(*found.part, stdout, line.settings)->Run(input);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: out of memory\n", programName);
        return false;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Stands before everything else, so that no byte passes through the standard streams until
    // they have been set up.
    UseBinaryStandardStreams();
    // argv[0] may be null when a program is started with no arguments at all, and a null must not
    // reach %s.
    const char* program = argv[0] ? argv[0] : programName;
    // Leaves out the program's name. With argc 0 the start stays at argv, since argv + 1 would lie
    // beyond the end of the range.
    const CommandLine line =
        ParseCommandLine(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    bool ok = true;
    switch (line.action) {
        case CommandLine::Action::kList:
            ok = List(line, program);
            break;
        // Prints the usage on standard output but still ends in failure, because nothing was
        // listed.
        case CommandLine::Action::kUsage:
            PrintUsage(program);
            ok = false;
            break;
        case CommandLine::Action::kUsageError:
            UsageError(program, line.error);
            ok = false;
            break;
        // The message stands alone here, without the hint at --help that a usage error gets.
        case CommandLine::Action::kFailure:
            std::fprintf(stderr, "%s: %s\n", programName, line.error.c_str());
            ok = false;
            break;
        case CommandLine::Action::kHelp:
            PrintHelp(program);
            break;
        case CommandLine::Action::kVersion:
            std::printf("%s %s\n", programName, programVersion);
            break;
        case CommandLine::Action::kListParts:
            PrintParts();
            break;
    }
    // Checked after every action, so help or a parts list that could not be written fails as well.
    // It can only turn success into failure, never the reverse.
    if (!OutputWritten()) ok = false;
    // On POSIX systems the shell sees only the low eight bits of the status, so -1 arrives as 255.
    return ok ? 0 : -1;
}
