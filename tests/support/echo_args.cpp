// The child that the tests of RunProgram start: it exits with the status its first
// argument gives, prints each further argument in brackets, one a line, and tells on
// standard error how many bytes it found on standard input.
#include <cstdio>
#include <cstdlib>

#include "process.h"

int main(int argc, char** argv) {
    test_support::UseBinaryStandardStreams();
    for (int i = 2; i < argc; ++i) std::printf("[%s]\n", argv[i]);
    long bytes = 0;
    while (std::getchar() != EOF) ++bytes;
    std::fprintf(stderr, "%ld bytes on standard input\n", bytes);
    return argc > 1 ? std::atoi(argv[1]) : 0;
}
