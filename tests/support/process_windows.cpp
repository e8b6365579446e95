// Programs on Windows: CreateProcess with a command line quoted the way the C runtime
// splits it again, and the standard handles given to the child.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "process.h"

namespace test_support {

const bool kPosix = false;
const char kExecutableSuffix[] = ".exe";
const char kPathListSeparator = ';';

void UseBinaryStandardStreams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

namespace {

// One argument as the C runtime reads it back: quoted when it holds blanks or quotes or is
// empty; backslashes count double only before a quote.
std::string Quoted(const std::string& arg) {
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) return arg;
    std::string text = "\"";
    std::size_t backslashes = 0;
    for (const char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        text.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        text += c;
        backslashes = 0;
    }
    text.append(2 * backslashes, '\\');
    return text + "\"";
}

// A handle the child inherits.
HANDLE Open(const std::string& path, bool write) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    return CreateFileA(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

int RunWithFiles(const std::vector<std::string>& argv, const std::string& inFile,
                 const std::string& outFile, const std::string& errFile, Session session) {
    std::string commandLine;
    for (const std::string& a : argv) commandLine += (commandLine.empty() ? "" : " ") + Quoted(a);

    int status = -1;
    const HANDLE in = Open(inFile.empty() ? "NUL" : inFile, false), out = Open(outFile, true),
                 err = Open(errFile, true);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process = {};
    const DWORD flags = session == Session::kDetached ? DETACHED_PROCESS : 0;
    const bool started = in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE &&
                         err != INVALID_HANDLE_VALUE &&
                         CreateProcessA(argv[0].c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                        flags, nullptr, nullptr, &startup, &process);
    for (const HANDLE h : {in, out, err})
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    if (started) {
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 0;
        if (GetExitCodeProcess(process.hProcess, &code)) {
            if (code <= 0xFF)
                status = static_cast<int>(code);
            else if (code >= 0xFFFFFF00u)  // exit(-1) .. exit(-256)
                status = static_cast<int>(code & 0xFF);
        }
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    return status;
}

}  // namespace test_support
