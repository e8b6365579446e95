// Programs on POSIX: fork, then only async-signal-safe calls up to execv.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "process.h"
#include "temp_dir.h"

namespace test_support {

const bool kPosix = true;
const char kExecutableSuffix[] = "";
const char kPathListSeparator = ':';

void UseBinaryStandardStreams() {}

RunResult RunProgram(const std::vector<std::string>& argv, const std::string& stdoutPath,
                     Session session) {
    TempDir dir;
    const std::string outFile = stdoutPath.empty() ? dir.Path("out") : stdoutPath;
    const std::string errFile = dir.Path("err");
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        if (session == Session::kDetached) setsid();
        const int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
        const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
        const int out = open(outFile.c_str(), flags, 0666);
        const int err = open(errFile.c_str(), flags, 0666);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
            _exit(127);
        execv(args[0], args.data());
        _exit(127);
    }
    RunResult result;
    int status = 0;
    if (pid > 0) {
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    }
    if (stdoutPath.empty()) result.out = ReadFile(outFile);
    result.err = ReadFile(errFile);
    return result;
}

}  // namespace test_support
