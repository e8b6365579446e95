// libFuzzer target: any bytes as a HEX file, through the reader and the whole
// listing, for both devices; then as S-records and as a binary, as HEX and
// S-records for the part of the largest flash, through both round trips, as
// an ELF file listed for the part it names, as a symbol file, and as the
// arguments of a command line.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "command_line.h"
#include "disassembler.h"
#include "input_device.h"
#include "symbol_file.h"

namespace {

// The reader opens files by name: an in-memory file serves as one.
int InputFile() {
    static const int fd = memfd_create("kestrow-fuzz-input", 0);
    return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = InputFile();
    if (fd < 0 || ftruncate(fd, 0) != 0) return 0;
    if (size > 0 && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    static std::FILE* sink = std::fopen("/dev/null", "w");
    for (const bool mega : {false, true}) {
        Disassembler disassembler(mega, sink);
        disassembler.Run(path);
    }
    // The other readers with the option forms' settings, the binary one through
    // the flow pass and the round trip for the part of the largest flash too:
    // the bytes are flash there, whatever they are.
    static const Part& largest = *FindPart("ATxmega384C3");
    static const Part& mega2560 = *FindPart("ATmega2560");  // above 64 KiB, and avra knows it
    const struct {
        const Part& part;
        InputFormat format;
        bool roundTrip;
        const Syntax& syntax;
    } runs[] = {
        {Atmega161(), InputFormat::kSRecord, false, AvraSyntax()},
        {Atmega161(), InputFormat::kBinary, false, AvraSyntax()},
        {largest, InputFormat::kBinary, true, GnuSyntax()},
        {largest, InputFormat::kIntelHex, false, AvraSyntax()},
        {largest, InputFormat::kSRecord, true, GnuSyntax()},
        {mega2560, InputFormat::kAuto, true, AvraSyntax()},
    };
    for (const auto& run : runs) {
        Settings settings;
        settings.messages = sink;
        settings.explain = true;
        settings.otherMemories = true;
        settings.readable = true;
        settings.inputFormat = run.format;
        settings.roundTrip = run.roundTrip;
        settings.syntax = &run.syntax;
        Disassembler disassembler(run.part, sink, settings);
        disassembler.Run(path);
    }
    // An ELF file for the part its device note names, both listings.
    for (const bool roundTrip : {false, true}) {
        Settings settings;
        settings.messages = sink;
        settings.explain = true;
        settings.otherMemories = true;
        settings.readable = true;
        settings.roundTrip = roundTrip;
        settings.syntax = &GnuSyntax();
        settings.inputFormat = InputFormat::kElf;
        Input input({path}, InputFormat::kElf);
        if (const InputDevice found = PartNamedBy(input); found.part) {
            Disassembler disassembler(*found.part, sink, settings);
            disassembler.Run(input);
        }
    }
    ReadSymbolFile({path});
    // The bytes as arguments, split at each NUL.
    std::vector<std::string> arguments(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            arguments.emplace_back();
        } else {
            arguments.back() += static_cast<char>(data[i]);
        }
    }
    ParseCommandLine(arguments);
    return 0;
}
