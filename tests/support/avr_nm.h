// avr-nm's listings of an ELF file, written as symbol files for --symbols.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "process.h"
#include "temp_dir.h"
#include "tools.h"

namespace test_support {

// What avr-nm writes of `elf` with `options`, as the file `name` in the
// directory; its path. A failing avr-nm fails the test.
inline std::string AvrNmListing(const TempDir& dir, const std::string& elf, const std::string& name,
                                const std::vector<std::string>& options) {
    std::vector<std::string> args = {FindTool("avr-nm")};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(elf);
    const RunResult run = RunProgram(args);
    EXPECT_EQ(run.status, 0) << run.err;
    return dir.Write(name, run.out);
}

}  // namespace test_support
