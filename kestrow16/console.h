// The console of kestrow16: the screen it clears at the start and the keyboard on which
// ESC stops the listing. One file per platform holds it (console_posix.cpp,
// console_windows.cpp); where there is no console to use, every call does nothing.
#pragma once

constexpr int kEsc = 27;
// What ReadKey gives for a key that arrives as several codes (arrows and function keys:
// an escape sequence, or two codes on Windows): a key like any other, not ESC.
constexpr int kKeySequence = 0x100;

// Takes the console for the run: keys arrive unechoed and without waiting for a line end
// until ConsoleRestore. Also makes standard output a byte stream where the C library
// would otherwise translate line ends.
void ConsoleOpen();
void ClearScreen();
// Tests without waiting whether a key has been typed.
bool KeyWaiting();
// Takes one typed key; call it only after KeyWaiting said yes.
int ReadKey();
// Gives the console its own settings back; harmless when called again.
void ConsoleRestore();
