/*
 * Runs a program with its output sent to files, then reads them back into a RunResult.
 */
#include "process.h"

#include "temp_dir.h"

namespace test_support {

RunResult RunProgram(const std::vector<std::string>& argv, const std::string& stdoutPath,
                     Session session, const std::string& stdinPath) {
    TempDir dir;
    const std::string outFile = stdoutPath.empty() ? dir.Path("out") : stdoutPath;
    const std::string errFile = dir.Path("err");
    RunResult result;
    result.status = RunWithFiles(argv, stdinPath, outFile, errFile, session);
    // With a path from the caller `out` stays empty, since that path may be a device.
    if (stdoutPath.empty()) result.out = ReadFile(outFile);
    result.err = ReadFile(errFile);
    return result;
}

}  // namespace test_support
