// The console of kestrow16: the controlling terminal, never standard input or output, so
// that a redirected listing holds only the listing. Without a controlling terminal, or
// while the process is not the terminal's foreground job, every call does nothing.
#pragma once

constexpr int kEsc = 27;
// What ReadKey gives for a key that the terminal sends as an escape sequence (arrows,
// function keys): a key like any other, not ESC.
constexpr int kKeySequence = 0x100;

// Takes the terminal: keys arrive unechoed and without waiting for a line end until
// ConsoleRestore. Signals and output processing stay on.
void ConsoleOpen();
void ClearScreen();
// Tests without waiting whether a key has been typed.
bool KeyWaiting();
// Takes one typed key; call it only after KeyWaiting said yes.
int ReadKey();
// Gives the terminal its own settings back; harmless when called again.
void ConsoleRestore();
