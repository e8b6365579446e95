// Programs on POSIX: fork, then only async-signal-safe calls up to execv.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "process.h"

namespace test_support {

const bool kPosix = true;
const char kExecutableSuffix[] = "";
const char kPathListSeparator = ':';

void UseBinaryStandardStreams() {}

int RunWithFiles(const std::vector<std::string>& argv, const std::string& inFile,
                 const std::string& outFile, const std::string& errFile, Session session) {
    // The array is built before the fork, because allocating memory in the child is not
    // async-signal-safe. It borrows the characters of argv.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        if (session == Session::kDetached) setsid();
        // O_CLOEXEC closes the opened descriptors at execv, while the copies dup2 makes on 0, 1
        // and 2 stay open.
        const int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
        const int in = open(inFile.empty() ? "/dev/null" : inFile.c_str(), O_RDONLY | O_CLOEXEC);
        const int out = open(outFile.c_str(), flags, 0666);
        const int err = open(errFile.c_str(), flags, 0666);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
            _exit(127);
        execv(args[0], args.data());
        // Reached only when execv fails. _exit keeps the child from flushing stdio buffers copied
        // from the parent.
        _exit(127);
    }
    if (pid < 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        // A signal that interrupts the wait is no failure, so the wait is repeated.
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace test_support
