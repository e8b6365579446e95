// kestrow: lists the flash image in an Intel HEX file as AVR assembler source.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "disassembler.h"
#include "standard_streams.h"

namespace {

void PrintUsage(const char* program) {
    std::printf("%s\n", programTitle);
    std::printf("Disassembles an AVR flash image in Intel HEX format into assembler source.\n");
    std::printf("\n");
    std::printf("Usage: %s [HEXFILE] [F=FUN(def.)|M=MEGA] > MYFILE.ASM\n", program);
    std::printf("\n");
    std::printf("Example: %s myflash.hex F > myflash.asm\n", program);
}

// A listing that did not reach its destination must not look like success.
bool OutputWritten() {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
    std::fprintf(stderr, "kestrow: cannot write to standard output: %s\n", std::strerror(errno));
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    UseBinaryStandardStreams();
    // Large writes: a listing is written in one go, with flushes only at the
    // header, the messages and the footer.
    std::setvbuf(stdout, nullptr, _IOFBF, listingBufferSize);
    bool ok = false;
    if (argc != 3) {
        PrintUsage(argv[0] ? argv[0] : "kestrow");
    } else {
        const bool isMega = (argv[2][0] | 0x20) == 'm';
        try {
            // Two 64 KiB arrays: too large for the stack of every platform.
            const auto disassembler = std::make_unique<Disassembler>(isMega);
            ok = disassembler->Run(argv[1]);
        } catch (const std::bad_alloc&) {
            std::fprintf(stderr, "kestrow: out of memory\n");
            ok = false;
        }
    }
    if (!OutputWritten()) ok = false;
    return ok ? 0 : -1;
}
