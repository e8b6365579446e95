// kestrow16 under a terminal: a pseudo-terminal stands in for the user's, a session leader
// for the shell that runs the program as a job. Keys are typed on the master side, and
// the master shows what the program does to the terminal. The listing goes to a file, to
// the terminal itself, or through a pipe into a pager.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console.h"
#include "kestrow16.h"
#include "kestrow16_helpers.h"

namespace {

using k16::Listing;
using k16::Row;

const std::string kClearScreen = "\x1b[H\x1b[2J";
constexpr int kStoppedByTheTerminal = 121;  // the job stopped where it must not
constexpr int kClosed = -1;                 // a standard stream the job starts without

struct Pty {
    int master = -1;
    int slave = -1;
    Pty() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
            ADD_FAILURE() << "no pseudo-terminal";
            return;
        }
        slave = open(ptsname(master), O_RDWR | O_NOCTTY);
        const winsize size{24, 80, 0, 0};  // a pager lays out its screen by it
        ioctl(master, TIOCSWINSZ, &size);
    }
    ~Pty() {
        close(slave);
        close(master);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    termios Settings() const {
        termios settings{};
        EXPECT_EQ(tcgetattr(slave, &settings), 0);
        return settings;
    }
};

void ExpectSameSettings(const termios& before, const termios& after) {
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(std::memcmp(after.c_cc, before.c_cc, sizeof before.c_cc), 0);
}

// What the terminal shows from now on: read until `until` has appeared (when given), or
// else until nothing more comes for a moment.
std::string Shown(const Pty& pty, const std::string& until = "") {
    std::string shown;
    pollfd request{pty.master, POLLIN, 0};
    char buffer[256];
    const int quiet = until.empty() ? 200 : 30000;
    while (poll(&request, 1, quiet) > 0 && (request.revents & POLLIN)) {
        const ssize_t got = read(pty.master, buffer, sizeof buffer);
        if (got <= 0) break;
        shown.append(buffer, static_cast<std::size_t>(got));
        if (!until.empty() && shown.find(until) != std::string::npos) break;
    }
    return shown;
}

// The terminal turns each line end the program writes into CR LF; this turns them back.
std::string AsWritten(std::string shown) {
    for (std::size_t at = shown.find("\r\n"); at != std::string::npos; at = shown.find("\r\n", at))
        shown.erase(at, 1);
    return shown;
}

// Types keys while the terminal is still in line mode and waits for their echo, so they
// are in the terminal's input queue before anything starts.
void TypeAhead(const Pty& pty, const std::string& keys) {
    ASSERT_EQ(write(pty.master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    pollfd request{pty.master, POLLIN, 0};
    ASSERT_GT(poll(&request, 1, 10000), 0) << "the terminal never echoed the keys";
    Shown(pty);
}

void Type(const Pty& pty, const std::string& keys) {
    ASSERT_EQ(write(pty.master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

enum class Job { kForeground, kBackground };

// How the job starts. Descriptors are the test's; kClosed leaves the stream closed.
struct JobSetup {
    int stdoutFd = kClosed;
    Job job = Job::kForeground;
    bool stdinClosed = false;              // else standard input is /dev/null
    int stderrFd = STDERR_FILENO;          // the test runner's unless given
    rlim_t fileSizeLimit = RLIM_INFINITY;  // the most bytes the program may write to a file
    bool hangupIgnored = false;            // as nohup starts it
    std::vector<std::string> pager;        // the listing goes through a pipe into this command
    std::vector<std::string> pagerEnv;     // the pager's whole environment
    int report = -1;                       // 'S' when the program stops, 'E' when it has ended
    int control = -1;                      // 'C' resumes a stopped program
};

// Signals that end the program, each as a test sends it: typed on the terminal, which
// sends it to the job, or else sent to the session leader, which passes it on.
struct EndingSignal {
    const char* name;
    int signal;
    const char* typed;
};
std::vector<EndingSignal> EndingSignals() {
    return {
        {"Ctrl-C", SIGINT, "\x03"},        {"Ctrl-\\", SIGQUIT, "\x1c"},
        {"SIGTERM", SIGTERM, nullptr},     {"SIGHUP", SIGHUP, nullptr},
        {"SIGILL", SIGILL, nullptr},       {"SIGTRAP", SIGTRAP, nullptr},
        {"SIGABRT", SIGABRT, nullptr},     {"SIGBUS", SIGBUS, nullptr},
        {"SIGFPE", SIGFPE, nullptr},       {"SIGSEGV", SIGSEGV, nullptr},
        {"SIGSYS", SIGSYS, nullptr},       {"SIGPIPE", SIGPIPE, nullptr},
        {"SIGALRM", SIGALRM, nullptr},     {"SIGUSR1", SIGUSR1, nullptr},
        {"SIGUSR2", SIGUSR2, nullptr},     {"SIGVTALRM", SIGVTALRM, nullptr},
        {"SIGPROF", SIGPROF, nullptr},     {"SIGXCPU", SIGXCPU, nullptr},
        {"SIGXFSZ", SIGXFSZ, nullptr},
#ifdef SIGPOLL
        {"SIGPOLL", SIGPOLL, nullptr},
#endif
#ifdef SIGPWR
        {"SIGPWR", SIGPWR, nullptr},
#endif
#ifdef SIGSTKFLT
        {"SIGSTKFLT", SIGSTKFLT, nullptr},
#endif
        {"SIGRTMIN", SIGRTMIN, nullptr},   {"SIGRTMAX", SIGRTMAX, nullptr},
    };
}

// In the session leader: the program it started, and the signals it passes on to it. A
// test signals only the leader, its own child. SIGWINCH, which nothing else sends the
// leader, stands for SIGKILL, which would end the leader itself.
volatile pid_t JobProgram = 0;

std::vector<int> PassedOnSignals() {
    std::vector<int> signals = {SIGWINCH};
    for (const EndingSignal& s : EndingSignals())
        if (!s.typed) signals.push_back(s.signal);
    return signals;
}

void PassOn(int sig) {
    kill(JobProgram, sig == SIGWINCH ? SIGKILL : sig);
}

// Makes `fd` (or nothing, for kClosed) the standard stream `target`.
void Redirect(int fd, int target) {
    if (fd == kClosed) {
        close(target);
    } else if (fd != target) {
        dup2(fd, target);
    }
}

[[noreturn]] void Exec(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    for (int fd = STDERR_FILENO + 1; fd < 1024; fd++) close(fd);
    std::vector<char*> args, vars;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    for (const std::string& v : env) vars.push_back(const_cast<char*>(v.c_str()));
    args.push_back(nullptr);
    vars.push_back(nullptr);
    if (env.empty()) {
        execv(args[0], args.data());
    } else {
        execve(args[0], args.data(), vars.data());
    }
    _exit(127);
}

// Starts kestrow16 on the terminal the way a shell runs a job: the returned session leader
// makes the pty its controlling terminal and runs the program in a process group of its
// own, in the foreground or not; a pager joins that group once the listing has begun.
// The leader exits with the program's exit status, or 128 plus the signal that ended it.
// When the program stops, the leader writes 'S' to `report` and resumes it once 'C'
// arrives on `control`; without those, or on anything else, it kills the program and
// exits with kStoppedByTheTerminal.
pid_t Start(const Pty& pty, const std::string& hexFile, const JobSetup& setup) {
    const pid_t leader = fork();
    if (leader != 0) return leader;
    setsid();
    if (ioctl(pty.slave, TIOCSCTTY, 0) != 0) _exit(120);
    // Signals to pass on wait until the program they go to is known.
    sigset_t passedOn, unblocked;
    sigemptyset(&passedOn);
    for (const int sig : PassedOnSignals()) {
        sigaddset(&passedOn, sig);
        signal(sig, PassOn);
    }
    sigprocmask(SIG_BLOCK, &passedOn, &unblocked);
    int programOutput = setup.stdoutFd, pagerInput = kClosed;
    if (!setup.pager.empty()) {
        int fds[2];
        if (pipe(fds) != 0) _exit(120);
        pagerInput = fds[0];
        programOutput = fds[1];
    }
    const pid_t program = fork();
    if (program == 0) {
        setpgid(0, 0);
        if (setup.job == Job::kForeground) {
            signal(SIGTTOU, SIG_IGN);
            tcsetpgrp(pty.slave, getpgrp());
            signal(SIGTTOU, SIG_DFL);
        }
        if (setup.hangupIgnored) signal(SIGHUP, SIG_IGN);
        sigprocmask(SIG_SETMASK, &unblocked, nullptr);
        // No core files from the signals that dump one; the file size limit as given.
        const rlimit noCore{0, 0}, fileSize{setup.fileSizeLimit, setup.fileSizeLimit};
        setrlimit(RLIMIT_CORE, &noCore);
        if (setup.fileSizeLimit != RLIM_INFINITY) setrlimit(RLIMIT_FSIZE, &fileSize);
        Redirect(setup.stdinClosed ? kClosed : open("/dev/null", O_RDONLY), STDIN_FILENO);
        Redirect(programOutput, STDOUT_FILENO);
        Redirect(setup.stderrFd, STDERR_FILENO);
        Exec({k16::kProgram, hexFile}, {});
    }
    JobProgram = program;
    setpgid(program, program);
    sigprocmask(SIG_SETMASK, &unblocked, nullptr);
    pid_t pager = -1;
    if (!setup.pager.empty()) {
        close(programOutput);
        pollfd begun{pagerInput, POLLIN, 0};  // the program has the terminal by now, if ever
        poll(&begun, 1, 30000);
        pager = fork();
        if (pager == 0) {
            setpgid(0, program);
            Redirect(pagerInput, STDIN_FILENO);
            Redirect(pty.slave, STDOUT_FILENO);
            Redirect(pty.slave, STDERR_FILENO);
            Exec(setup.pager, setup.pagerEnv);
        }
        setpgid(pager, program);
        close(pagerInput);
    }
    for (;;) {
        // Looks without reaping, so that nothing passed on can reach another process.
        siginfo_t info{};
        if (waitid(P_PID, program, &info, WEXITED | WSTOPPED | WNOWAIT) != 0) {
            if (errno == EINTR) continue;
            _exit(122);
        }
        if (info.si_code == CLD_STOPPED) {
            waitid(P_PID, program, &info, WSTOPPED);
            char answer = 0;
            if (setup.report < 0 || write(setup.report, "S", 1) != 1 ||
                read(setup.control, &answer, 1) != 1 || answer != 'C') {
                kill(program, SIGKILL);
                _exit(kStoppedByTheTerminal);
            }
            kill(program, SIGCONT);
            continue;
        }
        sigprocmask(SIG_BLOCK, &passedOn, nullptr);
        int status = 0;
        waitpid(program, &status, 0);
        if (pager > 0) {
            if (setup.report >= 0 && write(setup.report, "E", 1) != 1) _exit(123);
            int pagerStatus = 0;
            waitpid(pager, &pagerStatus, 0);
            if (!WIFEXITED(pagerStatus) || WEXITSTATUS(pagerStatus) != 0) _exit(124);
        }
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
}

// The leader's exit status. A program that never ends (a signal it should have obeyed
// did nothing) fails the test instead of hanging it: after 30 s the job is killed.
int Wait(pid_t leader) {
    int status = 0;
    for (int tries = 0; tries < 30000; tries++) {
        if (waitpid(leader, &status, WNOHANG) == leader)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        usleep(1000);
    }
    kill(leader, SIGWINCH);
    usleep(100000);
    kill(leader, SIGKILL);
    waitpid(leader, &status, 0);
    ADD_FAILURE() << "the program did not end";
    return -1;
}

// A small program with labels, listed in an instant.
std::string ShortHex() {
    return k16::Words(0, {0xC002, 0x9508, 0x0000, 0xE0F5, 0x2F0F, 0x9180, 0x0060, 0xF7E1}) +
           k16::kEndRecord;
}
std::string ShortListing() {
    return Listing(
        "          rjmp   avr0003      ; 0000 C002\n"
        "          ret                 ; 0001 9508\n"
        "          nop                 ; 0002 0000\n"
        "avr0003:  ldi    ZH, 0x05     ; 0003 E0F5\n"
        "avr0004:  mov    r16, ZH      ; 0004 2F0F\n"
        "          lds    r24, 0x0060  ; 0005 9180 0060\n"
        "           brne  avr0004      ; 0007 F7E1\n");
}

// 4096 words of ret: a listing far longer than a terminal holds unread.
constexpr std::uint16_t kRet = 0x9508;
std::string LongHex() {
    std::string hex;
    for (std::uint16_t at = 0; at < 4096; at += 8)
        hex += k16::Words(at, std::vector<std::uint16_t>(8, kRet));
    return hex + k16::kEndRecord;
}
std::string LongListingOf(unsigned lines) {
    std::string rows;
    for (unsigned a = 0; a < lines; a++)
        rows += Row(static_cast<std::uint16_t>(a), "ret    ", kRet);
    return Listing(rows);
}
unsigned ListedLines(const std::string& listing) {
    const auto newlines = std::count(listing.begin(), listing.end(), '\n');
    return static_cast<unsigned>(newlines - 6);  // five in the header, one in the footer
}

// The settings the listing runs under: only line buffering and echo are off.
void ExpectListingSettings(const termios& before, const termios& during) {
    EXPECT_EQ(during.c_lflag, before.c_lflag & ~static_cast<tcflag_t>(ICANON | ECHO));
    EXPECT_EQ(during.c_iflag, before.c_iflag);
    EXPECT_EQ(during.c_oflag, before.c_oflag);
}

// A long listing shown on the terminal, started in the foreground. The test stops reading
// the terminal once the listing has begun, so the program soon blocks writing it and the
// test acts mid-listing, under the listing's settings. Finish() reads the rest.
class MidListing {
public:
    MidListing(const Pty& pty, JobSetup setup = {}) : pty_(pty) {
        before_ = pty.Settings();
        setup.stdoutFd = pty.slave;
        leader_ = Start(pty, dir_.Write("image.hex", LongHex()), setup);
        shown_ = Shown(pty, "; 0000 9508");
        WaitUntilBlocked();
        ExpectListingSettings(before_, pty.Settings());
    }

    // The leader's exit status; `listing` gets what the program wrote to the terminal after
    // clearing it.
    int Finish(std::string& listing) {
        shown_ += Shown(pty_);
        const int status = Wait(leader_);
        shown_ += Shown(pty_);
        listing = AsWritten(shown_);
        EXPECT_EQ(listing.compare(0, kClearScreen.size(), kClearScreen), 0);
        listing.erase(0, kClearScreen.size());
        return status;
    }
    // Reads what the terminal shows for `ms` milliseconds, so the program goes on.
    void Read(int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        char buffer[4096];
        while (std::chrono::steady_clock::now() < end) {
            pollfd request{pty_.master, POLLIN, 0};
            if (poll(&request, 1, 1) > 0 && (request.revents & POLLIN)) {
                const ssize_t got = read(pty_.master, buffer, sizeof buffer);
                if (got > 0) shown_.append(buffer, static_cast<std::size_t>(got));
            }
        }
    }
    const termios& before() const { return before_; }
    pid_t leader() const { return leader_; }

private:
    // Returns once the program sleeps: with nothing left to do but list, only a write to a
    // terminal that no one reads makes it wait.
    void WaitUntilBlocked() {
        for (int tries = 0; tries < 10000; tries++) {
            const pid_t program = tcgetpgrp(pty_.master);  // the job's group is named after it
            const std::string stat =
                test_support::ReadFile("/proc/" + std::to_string(program) + "/stat");
            const std::size_t end = stat.rfind(')');
            if (end != std::string::npos && stat.compare(end, 4, ") S ") == 0) return;
            usleep(1000);
        }
        FAIL() << "the program never blocked on its listing";
    }

    const Pty& pty_;
    test_support::TempDir dir_;
    termios before_{};
    pid_t leader_ = -1;
    std::string shown_;
};

// A short listing into a file, with `setup` as given otherwise.
struct ShortRun {
    int status;
    std::string listing;
    std::string shown;
};
ShortRun ListShort(const Pty& pty, JobSetup setup = {}) {
    test_support::TempDir dir;
    const std::string hex = dir.Write("image.hex", ShortHex());
    const int out = open(dir.Path("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    setup.stdoutFd = out;
    const pid_t leader = Start(pty, hex, setup);
    close(out);
    ShortRun run;
    run.status = Wait(leader);
    run.listing = test_support::ReadFile(dir.Path("out"));
    run.shown = Shown(pty);
    return run;
}

TEST(Terminal, ARedirectedListingHoldsNoTerminalBytes) {
    Pty pty;
    const termios before = pty.Settings();
    const ShortRun run = ListShort(pty);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.listing, ShortListing());
    EXPECT_EQ(run.shown, kClearScreen);
    ExpectSameSettings(before, pty.Settings());
}

// Only a lone ESC stops the listing; keys sent as escape sequences and other keys are
// dropped. An ESC waiting before the first word leaves the header and the footer.
TEST(Terminal, KeysTypedBeforeTheFirstWord) {
    const struct {
        const char* name;
        std::string keys;
        bool stops;
    } cases[] = {
        {"ESC", "\x1b", true},
        {"another key", "q", false},
        {"arrow key", "\x1b[A", false},
        {"function key F1", "\x1bOP", false},
        {"function key F5", "\x1b[15~", false},
        {"Alt+x", "\x1bx", false},
        {"arrow key, then ESC", "\x1b[A\x1b", true},
        {"another key, then ESC", "q\x1b", true},
        {"a lone ESC [", "\x1b[", false},
        {"a lone ESC O", "\x1bO", false},
        {"Alt+x, then ESC", "\x1bx\x1b", true},
        {"ESC [ SP, then ESC", "\x1b[ \x1b", true},
        {"a lone ESC O, then ESC", "\x1bO\x1b", true},
        {"ESC twice", "\x1b\x1b", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pty pty;
        TypeAhead(pty, c.keys);
        const termios before = pty.Settings();
        const ShortRun run = ListShort(pty);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.listing, c.stops ? Listing("") : ShortListing());
        EXPECT_EQ(run.shown, kClearScreen);
        ExpectSameSettings(before, pty.Settings());
    }
}

// Keys in the second pass. A stopped listing has the lines up to the word in hand, then
// the footer; the keys are read unechoed. `later` comes 5 ms after the program has gone
// on, well within the time a lone ESC waits for the rest of a sequence.
TEST(Terminal, KeysDuringTheListing) {
    const struct {
        const char* name;
        std::string keys;
        std::string later;
        bool stops;
    } cases[] = {
        {"ESC", "\x1b", "", true},
        {"arrow key", "\x1b[A", "", false},
        {"a lone ESC [", "\x1b[", "", false},
        {"a lone ESC O", "\x1bO", "", false},
        {"ESC, then [A 5 ms later", "\x1b", "[A", false},
        {"Alt+x, then ESC", "\x1bx\x1b", "", true},
        {"ESC [ SP, then ESC", "\x1b[ \x1b", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pty pty;
        MidListing run(pty);
        Type(pty, c.keys);
        if (!c.later.empty()) {
            run.Read(5);
            Type(pty, c.later);
        }
        std::string listing;
        EXPECT_EQ(run.Finish(listing), 0);
        const unsigned lines = ListedLines(listing);
        if (c.stops) {
            EXPECT_GT(lines, 0u);
            EXPECT_LT(lines, 4096u);
        } else {
            EXPECT_EQ(lines, 4096u);
        }
        EXPECT_EQ(listing, LongListingOf(lines));
        ExpectSameSettings(run.before(), pty.Settings());
    }
}

// Any signal whose default action ends a process ends the program mid-listing as usual,
// and the terminal is as it was.
TEST(Terminal, SignalsMidListingRestoreTheTerminal) {
    for (const EndingSignal& c : EndingSignals()) {
        SCOPED_TRACE(c.name);
        Pty pty;
        MidListing run(pty);
        if (c.typed) {
            Type(pty, c.typed);
        } else {
            kill(run.leader(), c.signal);
        }
        std::string listing;
        EXPECT_EQ(run.Finish(listing), 128 + c.signal);
        ExpectSameSettings(run.before(), pty.Settings());
    }
}

// A signal from the kernel itself: the listing's file reaches the size limit mid-listing
// (the listing is far longer than what the output buffer holds), so a write raises SIGXFSZ.
TEST(Terminal, TheFileSizeLimitMidListingRestoresTheTerminal) {
    Pty pty;
    test_support::TempDir dir;
    const int out = open(dir.Path("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    JobSetup setup;
    setup.stdoutFd = out;
    setup.fileSizeLimit = 1024;
    const termios before = pty.Settings();
    const pid_t leader = Start(pty, dir.Write("image.hex", LongHex()), setup);
    close(out);
    EXPECT_EQ(Wait(leader), 128 + SIGXFSZ);
    EXPECT_EQ(test_support::ReadFile(dir.Path("out")), LongListingOf(4096).substr(0, 1024));
    EXPECT_EQ(Shown(pty), kClearScreen);
    ExpectSameSettings(before, pty.Settings());
}

// Ctrl-Z: the terminal is handed back while the program is stopped and taken again when
// it goes on; the listing comes out whole.
TEST(Terminal, SuspendAndResume) {
    Pty pty;
    // Else the terminal drops the listing it holds unread when Ctrl-Z stops the job.
    termios keepOutput = pty.Settings();
    keepOutput.c_lflag |= NOFLSH;
    ASSERT_EQ(tcsetattr(pty.slave, TCSANOW, &keepOutput), 0);
    int report[2], control[2];
    ASSERT_EQ(pipe(report), 0);
    ASSERT_EQ(pipe(control), 0);
    JobSetup setup;
    setup.report = report[1];
    setup.control = control[0];
    MidListing run(pty, setup);
    close(report[1]);
    close(control[0]);
    Type(pty, "\x1a");
    pollfd stop{report[0], POLLIN, 0};
    ASSERT_GT(poll(&stop, 1, 30000), 0) << "Ctrl-Z did not stop the program";
    char stopped = 0;
    EXPECT_EQ(read(report[0], &stopped, 1), 1);
    EXPECT_EQ(stopped, 'S');
    ExpectSameSettings(run.before(), pty.Settings());
    EXPECT_EQ(write(control[1], "C", 1), 1);
    std::string listing;
    EXPECT_EQ(run.Finish(listing), 0);
    EXPECT_EQ(listing, LongListingOf(4096));
    ExpectSameSettings(run.before(), pty.Settings());
    close(report[0]);
    close(control[1]);
}

// A background job neither clears the screen nor reads keys (the terminal would stop it
// for that): the ESC typed is still waiting when it is done.
TEST(Terminal, ABackgroundJobLeavesTheTerminalAlone) {
    Pty pty;
    TypeAhead(pty, "\x1b");
    const termios before = pty.Settings();
    JobSetup setup;
    setup.job = Job::kBackground;
    const ShortRun run = ListShort(pty, setup);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.listing, ShortListing());
    EXPECT_EQ(run.shown, "");
    ExpectSameSettings(before, pty.Settings());

    termios keys = before;
    keys.c_lflag &= ~static_cast<tcflag_t>(ICANON);
    keys.c_cc[VMIN] = 0;
    keys.c_cc[VTIME] = 0;
    ASSERT_EQ(tcsetattr(pty.slave, TCSANOW, &keys), 0);
    char waiting[8];
    EXPECT_EQ(read(pty.slave, waiting, sizeof waiting), 1);
    EXPECT_EQ(waiting[0], '\x1b');
}

// A pager started behind the listing saves the terminal as it finds it and puts that back
// when it quits. kestrow16 must not have changed it by then: with its output in a pipe, the
// terminal is the pager's. The pager starts once the listing has begun, reads it to the
// end, and is told to quit only after kestrow16 has ended.
TEST(Terminal, APagerBehindThePipeGetsTheTerminalAsItWas) {
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    // Saves and restores the terminal as a pager does, and quits on a key.
    const std::string standIn =
        "saved=$(stty -g </dev/tty); stty -echo -icanon min 1 time 0 </dev/tty; "
        "echo ready >/dev/tty; cat >/dev/null; dd bs=1 count=1 </dev/tty >/dev/null 2>&1; "
        "stty \"$saved\" </dev/tty";
    struct Pager {
        const char* name;
        std::vector<std::string> argv;
        const char* shownWhenReady;
        const char* toTheEnd;  // keys that make it read all of its input
    };
    std::vector<Pager> pagers = {{"stand-in", {"/bin/sh", "-c", standIn}, "ready", ""}};
    const std::string less = test_support::FindTool("less");
    if (!less.empty() || test_support::UnderCi())
        pagers.push_back({"less", {less}, "Kestrow v1.30", "G"});
    for (const Pager& p : pagers) {
        SCOPED_TRACE(p.name);
        if (p.argv[0].empty()) FAIL() << "less is required under CI=true";
        Pty pty;
        test_support::TempDir dir;
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        JobSetup setup;
        setup.pager = p.argv;
        setup.pagerEnv = {"PATH=" + path, "TERM=vt100", "LESS=", "LESSHISTFILE=-", "LESSSECURE=1"};
        setup.report = report[1];
        const termios before = pty.Settings();
        const pid_t leader = Start(pty, dir.Write("image.hex", LongHex()), setup);
        close(report[1]);
        const std::string shown = Shown(pty, p.shownWhenReady);
        EXPECT_NE(shown.find(p.shownWhenReady), std::string::npos) << "the pager never started";
        Type(pty, p.toTheEnd);
        pollfd ended{report[0], POLLIN, 0};
        EXPECT_GT(poll(&ended, 1, 30000), 0) << "kestrow16 did not end";
        Type(pty, "q");
        EXPECT_EQ(Wait(leader), 0);
        ExpectSameSettings(before, pty.Settings());
        close(report[0]);
    }
    if (test_support::FindTool("less").empty() && !test_support::UnderCi())
        GTEST_SKIP() << "less is not installed; only the stand-in pager ran";
}

// Without standard output the listing cannot be written: status 1 and the message, as
// without a terminal. The terminal must not stand in for the missing output.
TEST(Terminal, NoStandardOutputIsAFailure) {
    Pty pty;
    test_support::TempDir dir;
    const int err = open(dir.Path("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    JobSetup setup;
    setup.stdoutFd = kClosed;
    setup.stderrFd = err;
    const pid_t leader = Start(pty, dir.Write("image.hex", ShortHex()), setup);
    close(err);
    EXPECT_EQ(Wait(leader), 1);
    EXPECT_EQ(test_support::ReadFile(dir.Path("err")), "kestrow16: cannot write standard output\n");
    EXPECT_EQ(Shown(pty).find("Kestrow"), std::string::npos);
}

// The program reaches the terminal by its own way, not through standard input.
TEST(Terminal, NoStandardInputStillReadsTheKeyboard) {
    Pty pty;
    TypeAhead(pty, "\x1b");
    const termios before = pty.Settings();
    JobSetup setup;
    setup.stdinClosed = true;
    const ShortRun run = ListShort(pty, setup);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.listing, Listing(""));
    EXPECT_EQ(run.shown, kClearScreen);
    ExpectSameSettings(before, pty.Settings());
}

// Started with SIGHUP ignored, as nohup does, the program keeps it ignored.
TEST(Terminal, AnIgnoredHangupStaysIgnored) {
    Pty pty;
    JobSetup setup;
    setup.hangupIgnored = true;
    MidListing run(pty, setup);
    kill(run.leader(), SIGHUP);
    std::string listing;
    EXPECT_EQ(run.Finish(listing), 0);
    EXPECT_EQ(listing, LongListingOf(4096));
    ExpectSameSettings(run.before(), pty.Settings());
}

// Two whole runs in one process, as the fuzz target makes them, leave no descriptor open.
TEST(Terminal, RunsInOneProcessLeaveNoDescriptorOpen) {
    Pty pty;
    test_support::TempDir dir;
    const std::string hex = dir.Write("image.hex", ShortHex());
    const std::string out = dir.Path("out");
    const termios before = pty.Settings();
    const pid_t child = fork();
    if (child == 0) {
        // The child is a session leader in the foreground of the pty, with its own files.
        setsid();
        if (ioctl(pty.slave, TIOCSCTTY, 0) != 0) _exit(120);
        if (!std::freopen("/dev/null", "r", stdin) || !std::freopen(out.c_str(), "w", stdout))
            _exit(121);
        const int firstFree = dup(STDIN_FILENO);
        close(firstFree);
        std::string program = "kestrow16", file = hex;
        char* argv[] = {program.data(), file.data(), nullptr};
        for (int run = 0; run < 2; run++)
            if (Kestrow16Main(2, argv) != 0) _exit(122);
        const int free = dup(STDIN_FILENO);
        _exit(free == firstFree ? 0 : 123);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(test_support::ReadFile(out), ShortListing() + ShortListing());
    ExpectSameSettings(before, pty.Settings());
}

// The console layer called in-process, in a child that stands where the program does in
// the foreground of the pty: a session leader with the pty as its controlling terminal,
// standard output a regular file. `body` writes what it saw to the descriptor it is given;
// that text is returned. The child must end with status 0 within 30 s.
template <typename Body>
std::string InForegroundChild(const Pty& pty, const Body& body) {
    test_support::TempDir dir;
    const std::string out = dir.Path("out");
    int report[2];
    if (pipe(report) != 0) {
        ADD_FAILURE() << "no pipe";
        return "";
    }
    const pid_t child = fork();
    if (child == 0) {
        close(report[0]);
        setsid();
        if (ioctl(pty.slave, TIOCSCTTY, 0) != 0) _exit(120);
        const int file = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (file < 0 || dup2(file, STDOUT_FILENO) != STDOUT_FILENO) _exit(121);
        close(file);
        body(report[1]);
        _exit(0);
    }
    close(report[1]);
    std::string seen;
    pollfd request{report[0], POLLIN, 0};
    char buffer[256];
    ssize_t got = 1;
    while (got > 0 && poll(&request, 1, 30000) > 0) {
        got = read(report[0], buffer, sizeof buffer);
        if (got > 0) seen.append(buffer, static_cast<std::size_t>(got));
    }
    close(report[0]);
    if (got != 0) {
        ADD_FAILURE() << "the child did not end";
        kill(child, SIGKILL);
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    return seen;
}

void Report(int fd, const std::string& text) {
    const ssize_t ignored = write(fd, text.data(), text.size());
    (void)ignored;  // the test sees a short report
}

std::string KeyName(int key) {
    if (key == kEsc) return "ESC";
    if (key == kKeySequence) return "seq";
    return std::string(1, static_cast<char>(key));
}

// Every key the console takes from the bytes typed ahead, until none waits.
std::string KeysOf(const Pty& pty, const std::string& typed) {
    TypeAhead(pty, typed);
    return InForegroundChild(pty, [](int report) {
        ConsoleOpen();
        std::string keys;
        while (KeyWaiting()) keys += (keys.empty() ? "" : " ") + KeyName(ReadKey());
        ConsoleRestore();
        Report(report, keys);
    });
}

std::string Repeated(const std::string& piece, unsigned times) {
    std::string all;
    for (unsigned i = 0; i < times; i++) all += piece;
    return all;
}

// How the bytes typed split into keys, so that the key after each sequence is the one
// the listing sees: a sequence takes its bytes and no more. The bytes all arrive in one
// read, except where more were typed than the console takes at once.
TEST(Terminal, TypedBytesSplitIntoKeys) {
    const struct {
        const char* name;
        std::string typed;
        std::string keys;
    } cases[] = {
        {"a lone ESC", "\x1b", "ESC"},
        {"ESC twice", "\x1b\x1b", "ESC ESC"},
        {"another key, then ESC", "q\x1b", "q ESC"},
        {"arrow key, then ESC", "\x1b[A\x1b", "seq ESC"},
        {"ESC [ 2 ~, then ESC", "\x1b[2~\x1b", "seq ESC"},
        {"ESC [ ?, then ESC", "\x1b[?\x1b", "seq ESC"},
        {"ESC [ SP, then ESC", "\x1b[ \x1b", "seq ESC"},
        {"Ctrl+arrow key, then x", "\x1b[1;5Ax", "seq x"},
        {"function key F1, then ESC", "\x1bOP\x1b", "seq ESC"},
        {"function key F1, then P", "\x1bOPP", "seq P"},
        {"ESC O, then ESC", "\x1bO\x1b", "seq ESC"},
        {"Alt+x, then ESC", "\x1bx\x1b", "seq ESC"},
        {"arrow key, then ESC [ where the bytes read end", "\x1b[1A\x1b[", "seq seq"},
        {"an arrow key split between two reads, then ESC", Repeated("q", 63) + "\x1b[A\x1b",
         Repeated("q ", 63) + "seq ESC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pty pty;
        EXPECT_EQ(KeysOf(pty, c.typed), c.keys);
    }
}

// Keys read while the job was in the foreground do not act once another process group
// has the terminal: the ESC read with the q waits unused.
TEST(Terminal, KeysReadInTheForegroundDoNotActInTheBackground) {
    Pty pty;
    TypeAhead(pty, "q\x1b");
    const std::string seen = InForegroundChild(pty, [&pty](int report) {
        ConsoleOpen();
        std::string log = KeyWaiting() ? KeyName(ReadKey()) : "none";
        log += KeyWaiting() ? ", more waiting" : ", nothing waiting";
        int hold[2];
        if (pipe(hold) != 0) _exit(122);
        const pid_t other = fork();
        if (other == 0) {
            setpgid(0, 0);
            close(hold[1]);
            char end;
            _exit(read(hold[0], &end, 1) == 0 ? 0 : 1);
        }
        setpgid(other, other);
        log += tcsetpgrp(pty.slave, other) == 0 ? "; background" : "; still foreground";
        log += KeyWaiting() ? ", more waiting" : ", nothing waiting";
        ConsoleRestore();
        close(hold[1]);
        waitpid(other, nullptr, 0);
        Report(report, log);
    });
    EXPECT_EQ(seen, "q, more waiting; background, nothing waiting");
}

bool Closed(int fd) {
    return fcntl(fd, F_GETFD) == -1 && errno == EBADF;
}

// With standard input and standard error both closed, the terminal takes neither place:
// what the program opened or wrote there would reach the terminal.
TEST(Terminal, TheTerminalNeverStandsInForAClosedStream) {
    Pty pty;
    TypeAhead(pty, "\x1b");
    const termios before = pty.Settings();
    const std::string seen = InForegroundChild(pty, [&pty](int report) {
        close(STDIN_FILENO);
        close(STDERR_FILENO);
        ConsoleOpen();
        std::string log = Closed(STDIN_FILENO) ? "0 closed" : "0 open";
        log += Closed(STDERR_FILENO) ? ", 2 closed" : ", 2 open";
        termios during{};
        tcgetattr(pty.slave, &during);
        log += during.c_lflag & ICANON ? ", line mode" : ", keys unbuffered";
        log += KeyWaiting() ? ", " + KeyName(ReadKey()) : ", no key";
        ConsoleRestore();
        log += Closed(STDIN_FILENO) && Closed(STDERR_FILENO) ? "; both still closed" : "; opened";
        Report(report, log);
    });
    EXPECT_EQ(seen, "0 closed, 2 closed, keys unbuffered, ESC; both still closed");
    ExpectSameSettings(before, pty.Settings());
}

}  // namespace
