// The console on POSIX systems: the controlling terminal, never standard input or output,
// so that a redirected listing holds only the listing. The listing may be long and the
// user may stop it with ESC, so keys are read without echo and without line buffering
// while it runs; the terminal gets its settings back on every way out, signals included
// (all but SIGKILL, which cannot be caught).
// Without a controlling terminal, while the process is not the terminal's foreground job,
// or when the listing goes into a pipe or a socket, every call does nothing.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console.h"

namespace {

// How long a lone ESC waits for the rest of a key sequence that a slow line has split.
constexpr int kEscGraceMs = 25;

// Signals whose default action ends the process, with or without a core file: the handler
// restores the terminal and lets them go on. Those a platform may lack stand under #ifdef,
// the real-time ones are added at run time, and SIGKILL cannot be caught.
constexpr int kEndingSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE,  SIGSEGV, SIGPIPE,
    SIGALRM,   SIGTERM, SIGUSR1, SIGUSR2, SIGSYS,  SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ,
#ifdef SIGPOLL
    SIGPOLL,  // SIGIO on Linux; not SIGIO itself, which BSD systems ignore by default
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
};

int Tty = -1;                   // the controlling terminal while we own it, else -1
termios Saved;                  // its settings as we found them
volatile sig_atomic_t Raw = 0;  // 1 while our settings are in force
unsigned char Pending[64];      // bytes read from the terminal, not yet taken as keys
unsigned PendingLength = 0;

bool InForeground() {
    return Tty >= 0 && tcgetpgrp(Tty) == getpgrp();
}

// Only what ESC needs: no line buffering and no echo. ISIG stays so Ctrl-C still works,
// OPOST stays so a listing shown on the terminal does not staircase.
void ApplyOurSettings() {
    termios mode = Saved;
    mode.c_lflag &= ~(ICANON | ECHO);
    mode.c_cc[VMIN] = 0;
    mode.c_cc[VTIME] = 0;
    // TCSANOW: keys typed ahead must survive the switch, an ESC among them.
    if (tcsetattr(Tty, TCSANOW, &mode) == 0) Raw = 1;
}

// Called from signal handlers too: only async-signal-safe calls.
void RestoreSettings() {
    if (!Raw) return;
    Raw = 0;
    // From the background this would stop the process; the shell then owns the terminal.
    if (InForeground()) tcsetattr(Tty, TCSANOW, &Saved);
}

void OnEndingSignal(int sig) {
    const int savedErrno = errno;
    const bool wasRaw = Raw;
    RestoreSettings();
    raise(sig);  // the handler was reset on entry, so this ends the process as usual
    // Still here: this platform ignores the signal by default (SIGPWR on some), so the
    // listing goes on and keeps its settings.
    if (wasRaw && InForeground()) ApplyOurSettings();
    errno = savedErrno;
}

// Ctrl-Z: hand the terminal back while stopped and take it again on resumption.
void OnStop(int) {
    const int savedErrno = errno;
    const bool wasRaw = Raw;
    RestoreSettings();
    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    struct sigaction ours {};
    sigaction(SIGTSTP, &stop, &ours);
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
    raise(SIGTSTP);  // stops here until SIGCONT
    sigprocmask(SIG_BLOCK, &tstp, nullptr);
    sigaction(SIGTSTP, &ours, nullptr);
    if (wasRaw && InForeground()) ApplyOurSettings();
    errno = savedErrno;
}

// Installs `handler` unless the signal was ignored when we started (nohup and the like).
void Catch(int sig, void (*handler)(int), int flags) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) return;
    struct sigaction act {};
    act.sa_handler = handler;
    act.sa_flags = flags;
    sigemptyset(&act.sa_mask);
    sigaction(sig, &act, nullptr);
}

void CatchEndingSignals() {
    // SA_RESTART for a listing that goes on after a signal its platform ignores.
    const int flags = SA_RESETHAND | SA_NODEFER | SA_RESTART;
    for (const int sig : kEndingSignals) Catch(sig, OnEndingSignal, flags);
#ifdef SIGRTMIN
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; sig++) Catch(sig, OnEndingSignal, flags);
#endif
}

// Appends what the terminal holds to Pending, waiting at most `ms` for it.
void Gather(int ms) {
    if (PendingLength == sizeof Pending) return;
    pollfd request{Tty, POLLIN, 0};
    if (poll(&request, 1, ms) <= 0 || !(request.revents & POLLIN)) return;
    const ssize_t got = read(Tty, Pending + PendingLength, sizeof Pending - PendingLength);
    if (got > 0) PendingLength += static_cast<unsigned>(got);
}

// Length of the key at the start of Pending, which begins with ESC and has more bytes
// behind it: CSI (ESC [, parameter and intermediate bytes, a final byte), SS3 (ESC O x) or
// ESC with one key (Alt). A sequence ends early at a byte that cannot continue it, and an
// ESC always starts a key of its own.
unsigned SequenceLength() {
    if (Pending[1] == kEsc) return 1;
    unsigned n = 2;
    if (Pending[1] == '[') {
        while (n < PendingLength && Pending[n] >= 0x20 && Pending[n] <= 0x3F) n++;
        if (n < PendingLength && Pending[n] >= 0x40 && Pending[n] <= 0x7E) n++;
    } else if (Pending[1] == 'O' && PendingLength > 2 && Pending[2] != kEsc) {
        n = 3;
    }
    return n;
}

// The listing scrolls by on the terminal or goes into a file. Behind a pipe or a socket
// may be another program, a pager, that owns the terminal and saves its settings.
bool ListingOnTerminalOrFile() {
    struct stat out {};
    return isatty(STDOUT_FILENO) || (fstat(STDOUT_FILENO, &out) == 0 && S_ISREG(out.st_mode));
}

// The controlling terminal, or -1. Never on 0, 1 or 2: where one of those is closed, the
// terminal must not stand in for standard input or output.
int OpenTerminal() {
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0 && fd <= STDERR_FILENO) {
        const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        close(fd);
        fd = moved;
    }
    return fd;
}

void CloseTerminal() {
    const int fd = Tty;
    Tty = -1;
    close(fd);
}

}  // namespace

void ConsoleOpen() {
    if (!ListingOnTerminalOrFile()) return;
    Tty = OpenTerminal();
    if (Tty < 0) return;  // no controlling terminal
    // A background job must leave the terminal alone, or the terminal would stop it.
    if (!InForeground() || tcgetattr(Tty, &Saved) != 0) {
        CloseTerminal();
        return;
    }
    CatchEndingSignals();
    Catch(SIGTSTP, OnStop, SA_RESTART);  // a write of the listing goes on after a stop
    ApplyOurSettings();
}

void ClearScreen() {
    static const char kClear[] = "\x1b[H\x1b[2J";
    if (Tty >= 0) {
        const ssize_t ignored = write(Tty, kClear, sizeof kClear - 1);
        (void)ignored;  // a screen left uncleared harms nothing
    }
}

bool KeyWaiting() {
    if (!Raw || !InForeground()) return false;
    if (PendingLength == 0) Gather(0);
    return PendingLength > 0;
}

int ReadKey() {
    if (PendingLength == 0) return 0;
    int key = Pending[0];
    unsigned length = 1;
    if (key == kEsc) {
        if (PendingLength == 1) Gather(kEscGraceMs);
        if (PendingLength > 1) length = SequenceLength();
        if (length > 1) key = kKeySequence;
    }
    PendingLength -= length;
    memmove(Pending, Pending + length, PendingLength);
    return key;
}

void ConsoleRestore() {
    RestoreSettings();
    if (Tty >= 0) CloseTerminal();
    PendingLength = 0;
}
