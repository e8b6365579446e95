// The console of kestrow16 on Windows: the console screen behind standard output and the
// console keyboard through the C runtime. Nothing here changes a console mode, so there is
// nothing to give back at the end.
#include <conio.h>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "console.h"

namespace {

HANDLE Screen = INVALID_HANDLE_VALUE;  // standard output while it is the console
bool Keys = false;                     // keys are read from the console keyboard

bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

// The keyboard of the console the process runs in, whatever standard input is.
bool HasConsoleKeyboard() {
    const HANDLE keyboard =
        CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (keyboard == INVALID_HANDLE_VALUE) return false;
    const bool console = IsConsole(keyboard);
    CloseHandle(keyboard);
    return console;
}

}  // namespace

void ConsoleOpen() {
    // The listing is bytes, as on every other system: LF line ends, never CR LF.
    _setmode(_fileno(stdout), _O_BINARY);
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    const DWORD type = GetFileType(out);
    const bool console = type == FILE_TYPE_CHAR && IsConsole(out);
    Screen = console ? out : INVALID_HANDLE_VALUE;
    // Behind a pipe may be a pager that reads the keyboard itself.
    Keys = (console || type == FILE_TYPE_DISK) && HasConsoleKeyboard();
}

void ClearScreen() {
    CONSOLE_SCREEN_BUFFER_INFO screen;
    if (Screen == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(Screen, &screen)) return;
    const DWORD cells = static_cast<DWORD>(screen.dwSize.X) * static_cast<DWORD>(screen.dwSize.Y);
    const COORD home = {0, 0};
    DWORD written = 0;
    FillConsoleOutputCharacterA(Screen, ' ', cells, home, &written);
    FillConsoleOutputAttribute(Screen, screen.wAttributes, cells, home, &written);
    SetConsoleCursorPosition(Screen, home);
}

bool KeyWaiting() {
    return Keys && _kbhit() != 0;
}

// Arrow and function keys arrive as two codes, the first 0x00 or 0xE0.
int ReadKey() {
    const int key = _getch();
    if (key != 0x00 && key != 0xE0) return key;
    _getch();
    return kKeySequence;
}

void ConsoleRestore() {
    Keys = false;
    Screen = INVALID_HANDLE_VALUE;
}
