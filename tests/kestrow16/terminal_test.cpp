// kestrow16 under a terminal: a pseudo-terminal stands in for the user's, a session leader
// for the shell that runs the program as a job. The listing goes to a file or a pipe, so
// the terminal shows only what the program does to it; keys are typed on the master side.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kestrow16_helpers.h"

namespace {

using k16::Listing;
using k16::Row;

const std::string kClearScreen = "\x1b[H\x1b[2J";
constexpr int kStoppedByTheTerminal = 121;  // the job stopped where it must not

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

// Everything the terminal has shown: reads until nothing more comes for a moment.
std::string Shown(const Pty& pty) {
    std::string shown;
    pollfd request{pty.master, POLLIN, 0};
    char buffer[256];
    while (poll(&request, 1, 200) > 0 && (request.revents & POLLIN)) {
        const ssize_t got = read(pty.master, buffer, sizeof buffer);
        if (got <= 0) break;
        shown.append(buffer, static_cast<std::size_t>(got));
    }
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

// Starts kestrow16 on the terminal the way a shell runs a job: the returned session leader
// makes the pty its controlling terminal and runs the program in a process group of its
// own, in the foreground or not. The leader exits with the program's exit status, or 128
// plus the signal that ended it. When the program stops, the leader writes 'S' to `report`
// and resumes it once 'C' arrives on `control`; without those, or on anything else, it
// kills the program and exits with kStoppedByTheTerminal.
pid_t Start(const Pty& pty, const std::string& hexFile, int stdoutFd, Job job, int report = -1,
            int control = -1) {
    const pid_t leader = fork();
    if (leader != 0) return leader;
    // Keep only what the job needs: a stray copy of the pipe or of the master would keep
    // a blocked program from ever seeing its reader or its terminal go away.
    for (int fd = STDERR_FILENO + 1; fd < 1024; fd++)
        if (fd != pty.slave && fd != stdoutFd && fd != report && fd != control) close(fd);
    setsid();
    if (ioctl(pty.slave, TIOCSCTTY, 0) != 0) _exit(120);
    const pid_t program = fork();
    if (program == 0) {
        setpgid(0, 0);
        if (job == Job::kForeground) {
            signal(SIGTTOU, SIG_IGN);
            tcsetpgrp(pty.slave, getpgrp());
            signal(SIGTTOU, SIG_DFL);
        }
        const int devNull = open("/dev/null", O_RDONLY);
        dup2(devNull, STDIN_FILENO);
        dup2(stdoutFd, STDOUT_FILENO);
        for (const int fd : {devNull, stdoutFd, pty.slave, report, control})
            if (fd > STDERR_FILENO) close(fd);
        execl(k16::kProgram.c_str(), k16::kProgram.c_str(), hexFile.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    setpgid(program, program);
    close(stdoutFd);
    for (;;) {
        int status = 0;
        if (waitpid(program, &status, WUNTRACED) != program) _exit(122);
        if (WIFEXITED(status)) _exit(WEXITSTATUS(status));
        if (WIFSIGNALED(status)) _exit(128 + WTERMSIG(status));
        char answer = 0;
        if (report < 0 || write(report, "S", 1) != 1 || read(control, &answer, 1) != 1 ||
            answer != 'C') {
            kill(program, SIGKILL);
            _exit(kStoppedByTheTerminal);
        }
        kill(program, SIGCONT);
    }
}

// The leader's exit status. A program that never ends (a signal it should have obeyed
// did nothing) fails the test instead of hanging it: after 30 s the job is killed.
int Wait(const Pty& pty, pid_t leader) {
    int status = 0;
    for (int tries = 0; tries < 30000; tries++) {
        if (waitpid(leader, &status, WNOHANG) == leader)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        usleep(1000);
    }
    kill(-tcgetpgrp(pty.master), SIGKILL);
    kill(leader, SIGKILL);
    waitpid(leader, &status, 0);
    ADD_FAILURE() << "the program did not end";
    return -1;
}

std::string ReadToEnd(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    return text;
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

// 4096 words of ret: a listing far longer than the pipe it is written into.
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

// A pipe for the listing, small enough that the program blocks on it mid-listing.
struct ListingPipe {
    int fds[2] = {-1, -1};
    ListingPipe() {
        EXPECT_EQ(pipe(fds), 0);
        fcntl(fds[1], F_SETPIPE_SZ, 16384);
    }
    ~ListingPipe() {
        close(fds[0]);
        close(fds[1]);
    }
    int ReadEnd() const { return fds[0]; }
    int WriteEnd() const { return fds[1]; }
    void CloseWriteEnd() {
        close(fds[1]);
        fds[1] = -1;
    }
};

// Returns once the foreground program sleeps with the pipe holding no room for another
// buffer of standard output (4096 bytes): it is blocked mid-listing in its second pass,
// where writing is the only thing that can make it wait.
void WaitUntilBlocked(const Pty& pty, const ListingPipe& listing) {
    const int capacity = fcntl(listing.ReadEnd(), F_GETPIPE_SZ);
    for (int tries = 0; tries < 10000; tries++) {
        int held = 0;
        ioctl(listing.ReadEnd(), FIONREAD, &held);
        const pid_t program = tcgetpgrp(pty.master);  // the job's group is named after it
        const std::string stat =
            test_support::ReadFile("/proc/" + std::to_string(program) + "/stat");
        const std::size_t end = stat.rfind(')');
        if (held + 4096 > capacity && end != std::string::npos && stat.compare(end, 4, ") S ") == 0)
            return;
        usleep(1000);
    }
    FAIL() << "the program never blocked on its listing";
}

// The settings the listing runs under: only line buffering and echo are off.
void ExpectListingSettings(const termios& before, const termios& during) {
    EXPECT_EQ(during.c_lflag, before.c_lflag & ~static_cast<tcflag_t>(ICANON | ECHO));
    EXPECT_EQ(during.c_iflag, before.c_iflag);
    EXPECT_EQ(during.c_oflag, before.c_oflag);
}

// Starts a listing longer than the pipe holds in the foreground and waits until the
// program blocks writing it, so the test acts mid-listing under the listing's settings.
pid_t StartMidListing(const Pty& pty, const test_support::TempDir& dir, ListingPipe& listing,
                      const termios& before) {
    const pid_t leader =
        Start(pty, dir.Write("image.hex", LongHex()), listing.WriteEnd(), Job::kForeground);
    listing.CloseWriteEnd();
    WaitUntilBlocked(pty, listing);
    ExpectListingSettings(before, pty.Settings());
    return leader;
}

TEST(Terminal, ARedirectedListingHoldsNoTerminalBytes) {
    Pty pty;
    test_support::TempDir dir;
    const std::string hex = dir.Write("image.hex", ShortHex());
    const int out = open(dir.Path("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const termios before = pty.Settings();
    const pid_t leader = Start(pty, hex, out, Job::kForeground);
    close(out);
    EXPECT_EQ(Wait(pty, leader), 0);
    EXPECT_EQ(test_support::ReadFile(dir.Path("out")), ShortListing());
    EXPECT_EQ(Shown(pty), kClearScreen);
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pty pty;
        test_support::TempDir dir;
        const std::string hex = dir.Write("image.hex", ShortHex());
        const int out = open(dir.Path("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        TypeAhead(pty, c.keys);
        const termios before = pty.Settings();
        const pid_t leader = Start(pty, hex, out, Job::kForeground);
        close(out);
        EXPECT_EQ(Wait(pty, leader), 0);
        EXPECT_EQ(test_support::ReadFile(dir.Path("out")), c.stops ? Listing("") : ShortListing());
        EXPECT_EQ(Shown(pty), kClearScreen);
        ExpectSameSettings(before, pty.Settings());
    }
}

// ESC in the second pass: the lines up to the word in hand, then the footer. The ESC is
// read unechoed.
TEST(Terminal, EscDuringTheListing) {
    Pty pty;
    test_support::TempDir dir;
    ListingPipe listing;
    const termios before = pty.Settings();
    const pid_t leader = StartMidListing(pty, dir, listing, before);
    Type(pty, "\x1b");
    // The program is blocked on the pipe; wait until the ESC is in the terminal's queue.
    int queued = 0;
    for (int tries = 0; tries < 10000 && queued == 0; tries++) {
        usleep(1000);
        ioctl(pty.slave, FIONREAD, &queued);
    }
    const std::string out = ReadToEnd(listing.ReadEnd());
    EXPECT_EQ(Wait(pty, leader), 0);

    const auto newlines = static_cast<unsigned>(std::count(out.begin(), out.end(), '\n'));
    const unsigned lines = newlines - 6;  // five in the header, one in the footer
    EXPECT_GT(lines, 0u);
    EXPECT_LT(lines, 4096u);
    EXPECT_EQ(out, LongListingOf(lines));
    EXPECT_EQ(Shown(pty), kClearScreen);
    ExpectSameSettings(before, pty.Settings());
}

// A signal mid-listing ends the program as usual, and the terminal is as it was.
TEST(Terminal, SignalsMidListingRestoreTheTerminal) {
    const struct {
        const char* name;
        int signal;
        const char* typed;  // sent by the terminal when set, else by kill()
    } cases[] = {
        {"Ctrl-C", SIGINT, "\x03"},
        {"SIGTERM", SIGTERM, nullptr},
        {"SIGHUP", SIGHUP, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pty pty;
        test_support::TempDir dir;
        ListingPipe listing;
        const termios before = pty.Settings();
        const pid_t leader = StartMidListing(pty, dir, listing, before);
        if (c.typed) {
            Type(pty, c.typed);
        } else {
            kill(-tcgetpgrp(pty.master), c.signal);  // the master tells the foreground job
        }
        EXPECT_EQ(Wait(pty, leader), 128 + c.signal);
        ExpectSameSettings(before, pty.Settings());
    }
}

// Ctrl-Z: the terminal is handed back while the program is stopped and taken again when
// it goes on; the listing comes out whole.
TEST(Terminal, SuspendAndResume) {
    Pty pty;
    test_support::TempDir dir;
    const std::string hex = dir.Write("image.hex", LongHex());
    ListingPipe listing;
    int report[2], control[2];
    ASSERT_EQ(pipe(report), 0);
    ASSERT_EQ(pipe(control), 0);
    const termios before = pty.Settings();
    const pid_t leader =
        Start(pty, hex, listing.WriteEnd(), Job::kForeground, report[1], control[0]);
    close(report[1]);
    close(control[0]);
    listing.CloseWriteEnd();
    WaitUntilBlocked(pty, listing);
    Type(pty, "\x1a");
    pollfd stop{report[0], POLLIN, 0};
    ASSERT_GT(poll(&stop, 1, 30000), 0) << "Ctrl-Z did not stop the program";
    char stopped = 0;
    EXPECT_EQ(read(report[0], &stopped, 1), 1);
    EXPECT_EQ(stopped, 'S');
    ExpectSameSettings(before, pty.Settings());
    EXPECT_EQ(write(control[1], "C", 1), 1);
    const std::string out = ReadToEnd(listing.ReadEnd());
    EXPECT_EQ(Wait(pty, leader), 0);
    EXPECT_EQ(out, LongListingOf(4096));
    ExpectSameSettings(before, pty.Settings());
    close(report[0]);
    close(control[1]);
}

// A background job neither clears the screen nor reads keys (the terminal would stop it
// for that): the ESC typed is still waiting when it is done.
TEST(Terminal, ABackgroundJobLeavesTheTerminalAlone) {
    Pty pty;
    test_support::TempDir dir;
    const std::string hex = dir.Write("image.hex", ShortHex());
    const int out = open(dir.Path("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    TypeAhead(pty, "\x1b");
    const termios before = pty.Settings();
    const pid_t leader = Start(pty, hex, out, Job::kBackground);
    close(out);
    EXPECT_EQ(Wait(pty, leader), 0);
    EXPECT_EQ(test_support::ReadFile(dir.Path("out")), ShortListing());
    EXPECT_EQ(Shown(pty), "");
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

}  // namespace
