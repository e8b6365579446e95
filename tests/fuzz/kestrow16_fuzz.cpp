// libFuzzer target: any bytes as a HEX file for kestrow16, through its
// fixed-position reader and both passes of its listing.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "kestrow16.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The listing is not what is looked at here.
    return std::freopen("/dev/null", "w", stdout) ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const int fd = memfd_create("kestrow16-fuzz-input", 0);
    if (fd < 0 || ftruncate(fd, 0) != 0) return 0;
    if (size > 0 && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
    std::string program = "kestrow16", path = "/proc/self/fd/" + std::to_string(fd);
    char* argv[] = {program.data(), path.data(), nullptr};
    Kestrow16Main(2, argv);
    return 0;
}
