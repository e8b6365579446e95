// Helpers shared by the test programs: temporary files, running a built
// program as a user would, and outside tools that must not pass silently.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace test_support {

// A scratch directory removed when the test ends.
class TempDir {
public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kestrow-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Writes the bytes to a file in the directory and returns its path.
    std::string Write(const std::string& name, const std::string& bytes) const {
        const std::string file = (path_ / name).string();
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }
    std::string Path(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline std::string ReadFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A stdio stream that collects what is written to it.
class MemoryStream {
public:
    MemoryStream() : stream_(open_memstream(&buffer_, &size_)) {}
    ~MemoryStream() {
        std::fclose(stream_);
        std::free(buffer_);
    }
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    std::FILE* get() const { return stream_; }
    std::string Text() const {
        std::fflush(stream_);
        return std::string(buffer_, size_);
    }

private:
    char* buffer_ = nullptr;
    std::size_t size_ = 0;
    std::FILE* stream_;
};

struct RunResult {
    std::string out;  // standard output
    std::string err;  // standard error
    int status = -1;  // exit status 0..255, or -1 when the program did not exit normally
};

enum class Session { kInherited, kDetached };

// Runs a program without a shell (named apart from testing::Test::Run); standard output and error
// go to files, or standard output to `stdoutPath` when one is given (e.g. /dev/full). A detached
// program runs in a session of its own, without the controlling terminal the test runner has.
inline RunResult RunProgram(const std::vector<std::string>& argv,
                            const std::string& stdoutPath = "",
                            Session session = Session::kInherited) {
    TempDir dir;
    const std::string outFile = stdoutPath.empty() ? dir.Path("out") : stdoutPath;
    const std::string errFile = dir.Path("err");
    RunResult result;
    const pid_t pid = fork();
    if (pid == 0) {
        if (session == Session::kDetached) setsid();
        if (!freopen("/dev/null", "r", stdin) || !freopen(outFile.c_str(), "w", stdout) ||
            !freopen(errFile.c_str(), "w", stderr))
            _exit(127);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    if (stdoutPath.empty()) result.out = ReadFile(outFile);
    result.err = ReadFile(errFile);
    return result;
}

// Finds an outside tool on PATH. When it is missing the test is skipped on a
// developer's machine and fails under CI, so it can never pass silently.
inline std::string FindTool(const std::string& name) {
    if (const char* path = std::getenv("PATH")) {
        std::stringstream dirs(path);
        for (std::string dir; std::getline(dirs, dir, ':');) {
            const std::string candidate = dir + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
        }
    }
    return "";
}

inline bool UnderCi() {
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

}  // namespace test_support

// Use at the top of a test: binds `var` to the tool's path or skips/fails.
#define REQUIRE_TOOL(var, name)                                                   \
    const std::string var = test_support::FindTool(name);                         \
    if (var.empty()) {                                                            \
        if (test_support::UnderCi()) FAIL() << name " is required under CI=true"; \
        GTEST_SKIP() << name " is not installed";                                 \
    }
