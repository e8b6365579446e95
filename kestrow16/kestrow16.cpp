// kestrow16: one module of plain functions over the globals below. LoadHex reads the HEX
// file at fixed character positions into Core; main walks the words twice with the same
// decoding step, first only to mark jump targets in Labels, then to print every line.
#include "kestrow16.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console.h"
#include "name_tables.h"

namespace {

constexpr int kCtrlZ = 0x1A;
constexpr uint16_t kImageWords = 32768;

uint16_t* Core;           // the flash image; word w lives at index w modulo 32768
uint16_t CodeLength;      // number of words to list
int16_t Labels[512];      // one bit per target word address 0..4095, low 8 bits used
int16_t Bits32;           // 1 while the word in hand starts a two-word instruction
uint16_t ProgramCounter;  // word address where the reader stores the next word
uint8_t ch;               // characters the reader reads and does not use
bool AtEnd;               // the reader's end-of-file indicator
char Line1[80];           // the line being built
char Line2[80];           // pieces appended to Line1

// ---------------------------------------------------------------------------------------
// Ending the run

// The terminal gets its settings back, and a listing that could not be written ends with
// status 1 and says so, so a full disk is never taken for success.
int Finish(int status) {
    ConsoleRestore();
    if (fflush(stdout) != 0 || ferror(stdout)) {
        fputs("kestrow16: cannot write standard output\n", stderr);
        status = 1;
    }
    return status;
}

[[noreturn]] void CannotOpen() {
    printf("Kestrow v1.30\n");
    printf("Cannot open input file.\n");
    exit(Finish(1));
}

// ---------------------------------------------------------------------------------------
// The HEX reader

// Value of one hexadecimal digit of either case; anything else counts as 0, so the reader
// just goes on at its fixed positions.
uint8_t DigitValue(int c) {
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
    return 0;
}

// One character as a DOS text-mode read gave it: carriage returns vanish wherever they
// stand, and Ctrl-Z ends the file. The file is opened as bytes, so this holds on every
// system and no C library's text mode decides it. A read error ends it too; LoadHex tells them
// apart.
int ReadChar(FILE* in) {
    if (AtEnd) return EOF;
    int c = fgetc(in);
    while (c == '\r') c = fgetc(in);
    if (c == EOF || c == kCtrlZ) {
        AtEnd = true;
        return EOF;
    }
    return c;
}

// Two digits read one by one; the end of the file counts as a 0 digit.
uint8_t ReadPair(FILE* in) {
    const uint8_t high = DigitValue(ReadChar(in));
    const uint8_t low = DigitValue(ReadChar(in));
    return static_cast<uint8_t>(high << 4 | low);
}

// Every record is read at the same positions: start character, count, address, type,
// count / 2 data words low byte first, two checksum digits and the line end. Nothing is
// checked but the end record; only data records are stored.
void LoadHex(const char* filename) {
    FILE* in = filename ? fopen(filename, "rb") : nullptr;
    if (!in) CannotOpen();
    Core = static_cast<uint16_t*>(malloc(kImageWords * sizeof(uint16_t)));
    if (!Core) {
        printf("Cannot allocate enough memory.\n");
        exit(Finish(1));
    }
    memset(Core, 0, kImageWords * sizeof(uint16_t));
    CodeLength = 0;
    AtEnd = false;

    while (!AtEnd) {
        uint8_t Dum1 = 0;
        ch = static_cast<uint8_t>(ReadChar(in));
        const uint8_t Length = ReadPair(in);
        ProgramCounter = static_cast<uint16_t>(ReadPair(in) << 8);
        ProgramCounter |= ReadPair(in);
        ProgramCounter >>= 1;  // byte address to word address; an odd one loses its low bit
        Dum1 = ReadPair(in);
        if (AtEnd) break;  // the file ends inside the record's head: nothing to take from it
        const bool data = Dum1 == 0x00;
        if (data && CodeLength < ProgramCounter) CodeLength = ProgramCounter;

        if (Length == 0 && ProgramCounter == 0 && Dum1 == 0x01) {
            Dum1 = ReadPair(in);  // the checksum: FF for the end record ":00000001FF"
            if (Dum1 == 0xFF) break;
        }
        for (uint8_t i = 0; i < Length / 2; i++) {
            const uint8_t low = ReadPair(in);
            const uint8_t high = ReadPair(in);
            if (AtEnd) break;  // a word cut off by the end of the file is not stored
            if (data) {
                Core[ProgramCounter % kImageWords] = static_cast<uint16_t>(high << 8 | low);
            }
            ProgramCounter++;
            if (data && CodeLength < ProgramCounter) CodeLength = ProgramCounter;
        }
        if (!AtEnd) {
            ch = static_cast<uint8_t>(ReadChar(in));  // two checksum digits and the line end
            ch = static_cast<uint8_t>(ReadChar(in));
            ch = static_cast<uint8_t>(ReadChar(in));
        }
    }
    // A directory opens but never reads; like any read error it ends the run here.
    const bool failed = ferror(in);
    fclose(in);
    if (failed) CannotOpen();
}

// ---------------------------------------------------------------------------------------
// Labels and lines

void InsertLabel(uint16_t Address) {
    if (Address >= 4096) return;  // outside the bitmap: printed, never labelled
    const uint16_t i = Address >> 3;
    const uint8_t j = Address & 7;
    Labels[i] = static_cast<int16_t>(Labels[i] | 1 << j);
}

bool HasLabel(uint16_t Address) {
    return Labels[Address >> 3] & 1 << (Address & 7);
}

// Formats into Line1, replacing what an earlier check of the range wrote.
void Format(const char* text, ...) {
    va_list operands;
    va_start(operands, text);
    vsnprintf(Line1, sizeof Line1, text, operands);
    va_end(operands);
}

void Append(const char* piece) {
    strncat(Line1, piece, sizeof Line1 - strlen(Line1) - 1);
}

// ---------------------------------------------------------------------------------------
// The decoding step. Each range runs all its checks in order on the same word; a check
// that matches replaces the text, so the last match stands.

// Operand fields, named as the decode tables name them. Bits: D5 8-4; R5 9, 3-0; Rh 7-4
// (r16 to r31); K8 11-8, 3-0; K6 7-6, 3-0; Rp 5-4; Q5 11-10, 2-0; Q6 13, 11-10, 2-0;
// A5 7-3; A6 10-9, 3-0; B3 2-0.
constexpr auto D5 = [](uint16_t op) { return (op >> 4) & 0x1F; };
constexpr auto R5 = [](uint16_t op) { return ((op >> 5) & 0x10) | (op & 0x0F); };
constexpr auto Rh = [](uint16_t op) { return RegNames[16 + ((op >> 4) & 0x0F)]; };
constexpr auto K8 = [](uint16_t op) { return unsigned(((op >> 4) & 0xF0) | (op & 0x0F)); };
constexpr auto K6 = [](uint16_t op) { return unsigned(((op >> 2) & 0x30) | (op & 0x0F)); };
constexpr auto Rp = [](uint16_t op) { return RegNames[RegPair[(op >> 4) & 3]]; };
constexpr auto Q5 = [](uint16_t op) { return ((op >> 7) & 0x18) | (op & 7); };
constexpr auto Q6 = [](uint16_t op) { return ((op >> 8) & 0x20) | Q5(op); };
constexpr auto A5 = [](uint16_t op) { return IORegs[(op >> 3) & 0x1F]; };
constexpr auto A6 = [](uint16_t op) { return IORegs[((op >> 5) & 0x30) | (op & 0x0F)]; };
constexpr auto B3 = [](uint16_t op) { return op & 7; };

struct TextRow {
    uint16_t value;
    const char* text;
};

// 0000 ffrd dddd rrrr, matched on opcode & 0xFC00. `sameText` is the one-register alias
// used when Rd and Rr are the same register; nop takes no operands and ignores them.
struct TwoRegisterRow {
    uint16_t value;
    const char* text;
    const char* sameText;
};
constexpr TwoRegisterRow kTwoRegister[] = {
    {0x0000, "nop    ", nullptr},           {0x0400, "cpc    %s, %s", nullptr},
    {0x0800, "sbc    %s, %s", nullptr},     {0x0C00, "add    %s, %s", "lsl    %s"},
    {0x1000, "cpse   %s, %s", nullptr},     {0x1400, "cp     %s, %s", nullptr},
    {0x1800, "sub    %s, %s", nullptr},     {0x1C00, "adc    %s, %s", "rol    %s"},
    {0x2000, "and    %s, %s", "tst    %s"}, {0x2400, "eor    %s, %s", "clr    %s"},
    {0x2800, "or     %s, %s", nullptr},     {0x2C00, "mov    %s, %s", nullptr},
};

// 0fff KKKK hhhh KKKK, matched on opcode & 0xF000; operands Rh, K8.
constexpr TextRow kImmediate[] = {
    {0x3000, "cpi    %s, 0x%02X"}, {0x4000, "sbci   %s, 0x%02X"}, {0x5000, "subi   %s, 0x%02X"},
    {0x6000, "ori    %s, 0x%02X"}, {0x7000, "andi   %s, 0x%02X"},
};

// 10q0 qqsd dddd yqqq, matched on opcode & 0x8208: the form without displacement when q
// is 0, else the displaced one. The displaced texts serve 0xA000 to 0xAFFF as well.
struct IndirectRow {
    uint16_t value;
    const char* plain;
    const char* displaced;
    bool store;  // the displacement comes before the register
};
constexpr IndirectRow kIndirect[] = {
    {0x8000, "ld     %s, Z", "ldd    %s, Z+%i", false},
    {0x8008, "ld     %s, Y", "ldd    %s, Y+%i", false},
    {0x8200, "st     Z, %s", "std    Z+%i, %s", true},
    {0x8208, "st     Y, %s", "std    Y+%i, %s", true},
};

void FormatDisplaced(const IndirectRow& row, int q, uint16_t op) {
    if (row.store) {
        Format(row.displaced, q, RegNames[D5(op)]);
    } else {
        Format(row.displaced, RegNames[D5(op)], q);
    }
}

// 1001 010x xxxx 100x, matched on opcode & 0x95FF (bits 11 and 9 not compared).
constexpr TextRow kNoOperand[] = {
    {0x9408, "sec    "}, {0x9409, "ijmp   "}, {0x9418, "sez    "}, {0x9428, "sen    "},
    {0x9438, "sev    "}, {0x9448, "ses    "}, {0x9458, "seh    "}, {0x9468, "set    "},
    {0x9478, "sei    "}, {0x9488, "clc    "}, {0x9498, "clz    "}, {0x94A8, "cln    "},
    {0x94B8, "clv    "}, {0x94C8, "cls    "}, {0x94D8, "clh    "}, {0x94E8, "clt    "},
    {0x94F8, "cli    "}, {0x9508, "ret    "}, {0x9509, "icall  "}, {0x9518, "reti   "},
    {0x9588, "sleep  "}, {0x95A8, "wdr    "}, {0x95C8, "lpm    "},
};

// 1001 010d dddd ffff, matched on opcode & 0x960F (bit 11 not compared); operand Rd.
constexpr TextRow kOneRegister[] = {
    {0x9400, "com    %s"}, {0x9401, "neg    %s"}, {0x9402, "swap   %s"}, {0x9403, "inc    %s"},
    {0x9405, "asr    %s"}, {0x9406, "lsr    %s"}, {0x9407, "ror    %s"}, {0x940A, "dec    %s"},
};

// 1001 011f KKpp KKKK, matched on opcode & 0x9F00; operands Rp, K6.
constexpr TextRow kPairImmediate[] = {
    {0x9600, "adiw   %s, 0x%02X"},
    {0x9700, "sbiw   %s, 0x%02X"},
};

// 1001 00sd dddd ffff, matched on opcode & 0x9E0F. lds and sts take the second word W.
enum class Operands { kRd, kRdThenW, kWThenRd };
struct LoadStoreRow {
    uint16_t value;
    const char* text;
    Operands operands;
};
constexpr LoadStoreRow kLoadStore[] = {
    {0x9000, "lds    %s, 0x%04X", Operands::kRdThenW},
    {0x9001, "ld     %s, Z+", Operands::kRd},
    {0x9002, "ld     %s, -Z", Operands::kRd},
    {0x9009, "ld     %s, Y+", Operands::kRd},
    {0x900A, "ld     %s, -Y", Operands::kRd},
    {0x900C, "ld     %s, X", Operands::kRd},
    {0x900D, "ld     %s, X+", Operands::kRd},
    {0x900E, "ld     %s, -X", Operands::kRd},
    {0x900F, "pop    %s", Operands::kRd},
    {0x9200, "sts    0x%04X, %s", Operands::kWThenRd},
    {0x9201, "st     Z+, %s", Operands::kRd},
    {0x9202, "st     -Z, %s", Operands::kRd},
    {0x9209, "st     Y+, %s", Operands::kRd},
    {0x920A, "st     -Y, %s", Operands::kRd},
    {0x920C, "st     X, %s", Operands::kRd},
    {0x920D, "st     X+, %s", Operands::kRd},
    {0x920E, "st     -X, %s", Operands::kRd},
    {0x920F, "push   %s", Operands::kRd},
};

// 1001 10ff AAAA Abbb, matched on opcode & 0xBF00; operands A5, b.
constexpr TextRow kIoBit[] = {
    {0x9800, "cbi    %s, %i"},
    {0x9900, "sbic   %s, %i"},
    {0x9A00, "sbi    %s, %i"},
    {0x9B00, "sbis   %s, %i"},
};

// 1111 0fkk kkkk ksss: one mnemonic per flag s, for "flag set" (0xF000) and "flag clear"
// (0xF400). They start with a blank, which shifts branch lines one column right.
constexpr const char* kBranches[8][2] = {
    {" brlo  ", " brsh  "},  // 0
    {" breq  ", " brne  "},  // 1
    {" brmi  ", " brpl  "},  // 2
    {" brvs  ", " brvc  "},  // 3
    {" brlt  ", " brge  "},  // 4
    {" brhs  ", " brhc  "},  // 5
    {" brts  ", " brtc  "},  // 6
    {" brie  ", " brid  "},  // 7
};

// Prints the target after the mnemonic and marks it for a label.
void AppendTarget(uint16_t target) {
    snprintf(Line2, sizeof Line2, "avr%04X", unsigned{target});
    InsertLabel(target);
    Append(Line2);
}

// rjmp and rcall: 12-bit offset, sign in bit 11; the sum wraps modulo 65536.
uint16_t RelativeTarget(uint16_t opcode, uint16_t Addr) {
    if (opcode & 0x0800) return static_cast<uint16_t>(Addr + (opcode | 0xF000) + 1);
    return static_cast<uint16_t>(Addr + (opcode & 0x0FFF) + 1);
}

// Conditional branches: 7-bit offset in bits 9-3, sign in bit 9.
uint16_t BranchTarget(uint16_t opcode, uint16_t Addr) {
    const uint16_t k = (opcode >> 3) & 0x7F;
    if (k < 0x40) return static_cast<uint16_t>(Addr + k + 1);
    return static_cast<uint16_t>(Addr - (0x80 - k) + 1);
}

// Register and bit: bld/bst and sbrc/sbrs; bit 3 is not examined.
void AppendRegisterBit(uint16_t opcode) {
    snprintf(Line2, sizeof Line2, "%s, %i", RegNames[D5(opcode)], B3(opcode));
    Append(Line2);
}

void Decode0000To8FFF(uint16_t opcode) {
    for (const TwoRegisterRow& row : kTwoRegister) {
        if ((opcode & 0xFC00) != row.value) continue;
        if (row.sameText && D5(opcode) == R5(opcode)) {
            Format(row.sameText, RegNames[D5(opcode)]);
        } else {
            Format(row.text, RegNames[D5(opcode)], RegNames[R5(opcode)]);
        }
    }
    for (const TextRow& row : kImmediate) {
        if ((opcode & 0xF000) == row.value) Format(row.text, Rh(opcode), K8(opcode));
    }
    for (const IndirectRow& row : kIndirect) {
        if ((opcode & 0x8208) != row.value) continue;
        if ((opcode & 0x0C07) == 0) {
            Format(row.plain, RegNames[D5(opcode)]);
        } else {
            FormatDisplaced(row, Q5(opcode), opcode);
        }
    }
}

void Decode9000To9FFF(uint16_t opcode, uint16_t W) {
    for (const TextRow& row : kNoOperand) {
        if ((opcode & 0x95FF) == row.value) Format(row.text);
    }
    for (const TextRow& row : kOneRegister) {
        if ((opcode & 0x960F) == row.value) Format(row.text, RegNames[D5(opcode)]);
    }
    for (const TextRow& row : kPairImmediate) {
        if ((opcode & 0x9F00) == row.value) Format(row.text, Rp(opcode), K6(opcode));
    }
    for (const LoadStoreRow& row : kLoadStore) {
        if ((opcode & 0x9E0F) != row.value) continue;
        switch (row.operands) {
            case Operands::kRd:
                Format(row.text, RegNames[D5(opcode)]);
                break;
            case Operands::kRdThenW:
                Format(row.text, RegNames[D5(opcode)], unsigned{W});
                Bits32 = 1;
                break;
            case Operands::kWThenRd:
                Format(row.text, unsigned{W}, RegNames[D5(opcode)]);
                Bits32 = 1;
                break;
        }
    }
    for (const TextRow& row : kIoBit) {
        if ((opcode & 0xBF00) == row.value) Format(row.text, A5(opcode), B3(opcode));
    }
}

void DecodeA000ToEFFF(uint16_t opcode, uint16_t Addr) {
    // 1011 fAAd dddd AAAA
    if ((opcode & 0xB800) == 0xB000) Format("in     %s, %s", RegNames[D5(opcode)], A6(opcode));
    if ((opcode & 0xB800) == 0xB800) Format("out    %s, %s", A6(opcode), RegNames[D5(opcode)]);

    switch (opcode & 0xF000) {
        case 0xA000:  // 10q0 qqsd dddd yqqq with bit 13 set: displacement 32 to 63
            for (const IndirectRow& row : kIndirect) {
                if ((opcode & 0x8208) == row.value) FormatDisplaced(row, Q6(opcode), opcode);
            }
            break;
        case 0xC000:  // 1100 kkkk kkkk kkkk
            Format("rjmp   ");
            AppendTarget(RelativeTarget(opcode, Addr));
            break;
        case 0xD000:  // 1101 kkkk kkkk kkkk
            Format("rcall  ");
            AppendTarget(RelativeTarget(opcode, Addr));
            break;
        case 0xE000:  // 1110 KKKK hhhh KKKK
            Format("ldi    %s, 0x%02X", Rh(opcode), K8(opcode));
            break;
    }
}

void DecodeF000ToFFFF(uint16_t opcode, uint16_t Addr) {
    switch (opcode & 0xFC00) {
        case 0xF000:  // 1111 00kk kkkk ksss
            Format(kBranches[opcode & 7][0]);
            AppendTarget(BranchTarget(opcode, Addr));
            break;
        case 0xF400:  // 1111 01kk kkkk ksss
            Format(kBranches[opcode & 7][1]);
            AppendTarget(BranchTarget(opcode, Addr));
            break;
        case 0xF800:  // 1111 10fd dddd xbbb
            Format(opcode & 0x0200 ? "bst    " : "bld    ");
            AppendRegisterBit(opcode);
            break;
        case 0xFC00:  // 1111 11fd dddd xbbb
            Format(opcode & 0x0200 ? "sbrs   " : "sbrc   ");
            AppendRegisterBit(opcode);
            break;
    }
}

// Expects Line1 and Line2 empty and Bits32 0.
void DecodeStep(uint16_t opcode, uint16_t W, uint16_t Addr) {
    const uint16_t range = opcode & 0xF000;
    if (range < 0x9000) {
        Decode0000To8FFF(opcode);
    } else if (range == 0x9000) {
        Decode9000To9FFF(opcode, W);
    } else if (range < 0xF000) {
        DecodeA000ToEFFF(opcode, Addr);
    } else {
        DecodeF000ToFFFF(opcode, Addr);
    }
}

void StartWord() {
    Line1[0] = '\0';
    Line2[0] = '\0';
    Bits32 = 0;
}

// ---------------------------------------------------------------------------------------
// Writing the listing

// Four upper-case hexadecimal digits of `value` at `at`; returns the place after them.
char* PutHex4(char* at, uint16_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4) *at++ = kDigits[(value >> shift) & 0xF];
    return at;
}

// One listing line: the label column, the instruction text in Line1 filled with blanks to
// 20 columns, and the comment with the word address, the word and, for lds and sts, the
// second word W. No text is longer than 18 characters, so the line fits Line1.
void PrintLine(uint16_t Addr, uint16_t opcode, uint16_t W) {
    char label[] = "          ";
    if (HasLabel(Addr)) {
        memcpy(label, "avr", 3);
        PutHex4(label + 3, Addr);
        label[7] = ':';
    }
    size_t length = strlen(Line1);
    if (length < 20) {
        memset(Line1 + length, ' ', 20 - length);
        length = 20;
    }
    char* at = Line1 + length;
    *at++ = ';';
    *at++ = ' ';
    at = PutHex4(at, Addr);
    *at++ = ' ';
    at = PutHex4(at, opcode);
    if (Bits32) {
        *at++ = ' ';
        at = PutHex4(at, W);
    }
    *at++ = '\n';
    fwrite(label, 1, sizeof label - 1, stdout);
    fwrite(Line1, 1, static_cast<size_t>(at - Line1), stdout);
}

}  // namespace

const char* DecodeWord(uint16_t opcode, uint16_t next, uint16_t address, bool& twoWords) {
    StartWord();
    DecodeStep(opcode, next, address);
    twoWords = Bits32 != 0;
    return Line1;
}

int Kestrow16Main(int argc, char* argv[]) {
    uint16_t Addr = 0;
    const uint16_t AddrMax = 0x1000;
    uint8_t cont = 1;

    ConsoleOpen();
    ClearScreen();
    LoadHex(argc > 1 ? argv[1] : nullptr);
    memset(Labels, 0, sizeof Labels);
    printf("\t  ; Kestrow v1.30\n");
    printf("\t  ;\n");
    printf("         .cseg\n");
    printf("         .org\t0\n\n");

    // Pass 1 only marks targets; pass 2 prints, so backward and forward targets are alike.
    for (uint8_t Pass = 1; Pass <= 2; Pass++) {
        Addr = 0;
        while (Addr < AddrMax && Addr < CodeLength && cont) {
            // ESC ends the listing after the word in hand, in either pass.
            if (KeyWaiting() && ReadKey() == kEsc) cont = 0;
            const uint16_t opcode = Core[Addr];
            StartWord();
            DecodeStep(opcode, Core[Addr + 1], Addr);
            if (Pass == 2) PrintLine(Addr, opcode, Core[Addr + 1]);
            Addr = static_cast<uint16_t>(Addr + (Bits32 ? 2 : 1));
        }
    }
    printf("\n         .exit");
    free(Core);
    Core = nullptr;
    return Finish(0);
}
