// libFuzzer target: any bytes as a HEX file, through the reader and the whole
// listing, for both devices; then as S-records and as a binary.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "disassembler.h"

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
    const struct {
        const Part& part;
        InputFormat format;
        bool roundTrip;
        const Syntax& syntax;
    } runs[] = {
        {Atmega161(), InputFormat::kSRecord, false, AvraSyntax()},
        {Atmega161(), InputFormat::kBinary, false, AvraSyntax()},
        {largest, InputFormat::kBinary, true, GnuSyntax()},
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
    return 0;
}
