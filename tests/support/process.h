// Running a built program as a user would, and what programs look like on this platform.
// RunProgram is in process.cpp; the rest has one file per platform: process_posix.cpp,
// process_windows.cpp.
#pragma once

#include <string>
#include <vector>

namespace test_support {

struct RunResult {
    std::string out;  // standard output
    std::string err;  // standard error
    int status = -1;  // exit status 0..255, or -1 when the program did not exit normally
};

enum class Session { kInherited, kDetached };

// Runs argv[0] (a path, not looked up on PATH) with the arguments as they are, without a
// shell; named apart from testing::Test::Run. Standard input is empty, or the file
// `stdinPath`; standard output and
// error are collected, or standard output goes to `stdoutPath` when one is given (e.g.
// /dev/full). A detached program runs without the test runner's terminal or console: in
// a session of its own on POSIX, without a console on Windows. An exit status outside
// 0..255 keeps its low byte when it is a small negative number (-1 is 255, as on POSIX).
RunResult RunProgram(const std::vector<std::string>& argv, const std::string& stdoutPath = "",
                     Session session = Session::kInherited, const std::string& stdinPath = "");

// The platform's part of RunProgram: runs argv with standard input read from inFile (empty
// when that is "") and standard output and error written to the files named; returns the
// status as RunProgram gives it.
int RunWithFiles(const std::vector<std::string>& argv, const std::string& inFile,
                 const std::string& outFile, const std::string& errFile, Session session);

// Sets this process's standard streams to pass bytes unchanged (Windows opens them in
// text mode), so that a test's own output reads the same everywhere.
void UseBinaryStandardStreams();

// True where pseudo-terminals, signals and /dev files exist.
extern const bool kPosix;
// What ends a program's file name ("" or ".exe") and what separates PATH's directories.
extern const char kExecutableSuffix[];
extern const char kPathListSeparator;

}  // namespace test_support
