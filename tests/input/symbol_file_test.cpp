// Symbol files as avr-nm writes them, read in-process, and --symbols through
// the program: a fault names the file and its line.
#include "symbol_file.h"

#include <string>
#include <vector>

#include "support.h"
#include "support/hex_file.h"

using namespace test_support;

namespace {

// The program under test, passed as the first word of each command line. KESTROW_BINARY must be
// defined as its path when this is compiled.
const std::string kestrow = KESTROW_BINARY;
constexpr int failed = 255;  // -1 as the shell sees it

// Fills a Symbol by position, so the arguments must stay in the order of its members. The tables
// use it for the expected symbols and for the input of NmLetter.
Symbol Made(const char* name, std::uint32_t address, std::uint32_t size, SymbolKind kind,
            SymbolBinding binding, SymbolPlace place, const char* section) {
    return {name, address, size, kind, binding, place, section};
}

// Short names for the tables. kUntold is for listings that give no type; a type column that says
// NOTYPE gives kOther instead.
constexpr auto untold = SymbolKind::kUntold;
constexpr auto local = SymbolBinding::kLocal, global = SymbolBinding::kGlobal,
               weak = SymbolBinding::kWeak;

}  // namespace

// In the letter formats the case of the letter gives the binding (t local, T global). W and V mean
// weak and leave the place untold, while w means weak and undefined. A missing address or size
// becomes 0. In the sysv table __vector_1 stands before the first strong .text symbol and still
// has to get kText, so its place can't be settled from the lines already read. Names may hold
// blanks, or the bar that separates the fields.
TEST(SymbolFile, ReadsWhatAvrNmWrites) {
    const struct {
        const char* why;
        std::string text;
        Symbols symbols;
    } cases[] = {
        {"-n",
         "00000000 W __vector_default\n"
         "00000068 t banner\n"
         "000000ba T main\n"
         "0000003f a __SREG__\n"
         "00800100 D rounds\n"
         "00800102 B last\n"
         "00000400 A __EEPROM_REGION_LENGTH__\n"
         "         U missing\n"
         "         w maybe\n",
         {Made("__vector_default", 0, 0, untold, weak, SymbolPlace::kUntold, ""),
          Made("banner", 0x68, 0, untold, local, SymbolPlace::kText, ""),
          Made("main", 0xBA, 0, untold, global, SymbolPlace::kText, ""),
          Made("__SREG__", 0x3F, 0, untold, local, SymbolPlace::kAbsolute, "*ABS*"),
          Made("rounds", 0x800100, 0, untold, global, SymbolPlace::kData, ""),
          Made("last", 0x800102, 0, untold, global, SymbolPlace::kBss, ""),
          Made("__EEPROM_REGION_LENGTH__", 0x400, 0, untold, global, SymbolPlace::kAbsolute,
               "*ABS*"),
          Made("missing", 0, 0, untold, global, SymbolPlace::kUndefined, "*UND*"),
          Made("maybe", 0, 0, untold, weak, SymbolPlace::kUndefined, "*UND*")}},
        {"-S, with CR LF and a demangled name",
         "00000068 0000000e t banner\r\n"
         "\r\n"
         "0000015e 00000032 T main\r\n"
         "00800105 00000008 V vtable for Triangle\r\n"
         "00000890 r table\r\n",
         {Made("banner", 0x68, 0xE, untold, local, SymbolPlace::kText, ""),
          Made("main", 0x15E, 0x32, untold, global, SymbolPlace::kText, ""),
          Made("vtable for Triangle", 0x800105, 8, SymbolKind::kObject, weak, SymbolPlace::kUntold,
               ""),
          Made("table", 0x890, 0, untold, local, SymbolPlace::kReadOnly, "")}},
        {"-f sysv: kinds, sections, and weak symbols where the others of their section are",
         "\n\nSymbols from a.elf:\n\n"
         "Name                  Value   Class        Type         Size     Line  Section\n\n"
         "__SREG__            |0000003f|   a  |            NOTYPE|        |     |*ABS*\n"
         "__vector_1          |000000b6|   W  |            NOTYPE|        |     |.text\n"
         "__heap_end          |00000000|   W  |            NOTYPE|        |     |*ABS*\n"
         "banner              |00000068|   t  |            OBJECT|0000000e|     |.text\n"
         "main                |000000ba|   T  |              FUNC|000000a0|     |.text\n"
         "odd|name            |00800100|   D  |            OBJECT|00000002|     |.data\n"
         "__vector_2          |000000b6|   W  |            NOTYPE|        |     |.text\n",
         {Made("__SREG__", 0x3F, 0, SymbolKind::kOther, local, SymbolPlace::kAbsolute, "*ABS*"),
          Made("__vector_1", 0xB6, 0, SymbolKind::kOther, weak, SymbolPlace::kText, ".text"),
          Made("__heap_end", 0, 0, SymbolKind::kOther, weak, SymbolPlace::kAbsolute, "*ABS*"),
          Made("banner", 0x68, 0xE, SymbolKind::kObject, local, SymbolPlace::kText, ".text"),
          Made("main", 0xBA, 0xA0, SymbolKind::kFunction, global, SymbolPlace::kText, ".text"),
          Made("odd|name", 0x800100, 2, SymbolKind::kObject, global, SymbolPlace::kData, ".data"),
          Made("__vector_2", 0xB6, 0, SymbolKind::kOther, weak, SymbolPlace::kText, ".text")}},
        {"nothing", "", {}},
        // 16385 bytes: the last read holds one byte, the name's last.
        {"one byte after a block of blank lines, no line end at the end",
         std::string(16368, '\n') + "00000068 t banner",
         {Made("banner", 0x68, 0, untold, local, SymbolPlace::kText, "")}},
    };
    // Each case has its own directory, which must outlive the read of the file in it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TempDir dir;
        const SymbolFileRead read = ReadSymbolFile({dir.Write("a.sym", c.text)});
        // Asks whether there is a list, not whether it has entries: an empty file must give an
        // empty list and no fault.
        ASSERT_TRUE(read.symbols) << read.fault;
        // Has to stop the test on a mismatch, since the loop below indexes the list that was read
        // by the expected size.
        ASSERT_EQ(read.symbols->size(), c.symbols.size());
        for (std::size_t i = 0; i < c.symbols.size(); ++i) {
            SCOPED_TRACE(c.symbols[i].name);
            // Compares whole symbols, so a size or section that should have stayed at 0 or empty
            // is caught along with the name and address.
            EXPECT_EQ((*read.symbols)[i], c.symbols[i]);
        }
    }
}

// The place picks the letter and the binding its case, so an object in .text is 't' and not 'd'.
// Weak symbols depart from this: the kind decides between W and V whatever the section, and
// lower-case w means undefined, not local.
TEST(SymbolFile, NmLettersOfSymbols) {
    const struct {
        Symbol symbol;
        char letter;
    } cases[] = {
        {Made("f", 0, 0, SymbolKind::kFunction, global, SymbolPlace::kText, ".text"), 'T'},
        {Made("o", 0, 0, SymbolKind::kObject, local, SymbolPlace::kText, ".text"), 't'},
        {Made("d", 0, 0, SymbolKind::kObject, local, SymbolPlace::kData, ".data"), 'd'},
        {Made("s", 0, 0, SymbolKind::kObject, global, SymbolPlace::kReadOnly, ".sig"), 'R'},
        {Made("b", 0, 0, SymbolKind::kObject, global, SymbolPlace::kBss, ".bss"), 'B'},
        {Made("a", 0, 0, SymbolKind::kOther, local, SymbolPlace::kAbsolute, "*ABS*"), 'a'},
        {Made("w", 0, 0, SymbolKind::kOther, weak, SymbolPlace::kText, ".text"), 'W'},
        {Made("v", 0, 0, SymbolKind::kObject, weak, SymbolPlace::kData, ".data"), 'V'},
        {Made("u", 0, 0, SymbolKind::kOther, global, SymbolPlace::kUndefined, "*UND*"), 'U'},
        {Made("uw", 0, 0, SymbolKind::kOther, weak, SymbolPlace::kUndefined, "*UND*"), 'w'},
        {Made("c", 0, 0, SymbolKind::kObject, global, SymbolPlace::kCommon, "*COM*"), 'C'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.symbol.name);
        EXPECT_EQ(NmLetter(c.symbol), c.letter);
    }
}

TEST(SymbolFile, FaultsNameTheFileAndLine) {
    TempDir dir;
    // A sound program of two words, a nop and a jump to itself, so that the symbol file is the one
    // thing that can make the run fail.
    const std::string hex = dir.Write("a.hex", HexFile(Bytes({0x0000, 0xCFFF})));
    const struct {
        std::string text;
        std::string fault;  // after "FILE: "
    } cases[] = {
        {"00000000 T main\nzz T other\n",
         "'zz' is neither a 32-bit hexadecimal number nor a type letter. Line #2"},
        {"00000000 Q main\n", "unknown symbol type 'Q'. Line #1"},
        {"\n\n00000000 T\n", "no symbol name. Line #3"},
        {"00000000 00000002\n", "no symbol type letter. Line #1"},
        {"T main\n", "no address. Line #1"},
        {"100000000 T main\n",
         "'100000000' is neither a 32-bit hexadecimal number nor a type letter. Line #1"},
        {"00000000 00000002 00000004 T main\n", "more than an address and a size. Line #1"},
        {"Symbols from a.elf:\nmain|000000ba|T|FUNC|000000a0|\n", "fewer than 7 fields. Line #2"},
        {"Symbols from a.elf:\nmain|000000ba|TT|FUNC|000000a0||.text\n",
         "no symbol type letter. Line #2"},
        {"Symbols from a.elf:\nmain||T|FUNC|000000a0||.text\n", "no address. Line #2"},
        {"Symbols from a.elf:\nmain|000000ba|Q|FUNC|000000a0||.text\n",
         "unknown symbol type 'Q'. Line #2"},
        {"Symbols from a.elf:\nmain|000000ba|T|FUNC|big||.text\n",
         "its size is not a number. Line #2"},
    };
    // All cases write to the same bad.sym, so each run must be over before the next case replaces
    // its contents.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string file = dir.Write("bad.sym", c.text);
        const RunResult run = RunProgram({kestrow, "-p", "m328p", "--symbols", file, hex});
        // Nothing may be listed before the fault is found, even where the first line of the symbol
        // file is sound.
        EXPECT_EQ(run.out, "");
        // An exact match, so a second message or a warning beside the fault would fail too.
        EXPECT_EQ(run.err, "kestrow: Syntax error in symbol file " + file + ": " + c.fault + "\n");
        EXPECT_EQ(run.status, failed);
    }
    // Only the path is made and no file is written there, so opening it must fail. The message
    // then has neither the "Syntax error" prefix nor a line number.
    const std::string missing = dir.Path("missing.sym");
    // Gives the value after an equals sign, where the loop above passes it as a separate word, so
    // both spellings are covered.
    const RunResult run = RunProgram({kestrow, "-p", "m328p", "--symbols=" + missing, hex});
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "kestrow: Can't open " + missing + "\n");
    EXPECT_EQ(run.status, failed);
    // A sound file: the listing, whose names are the listing's business.
    const RunResult listed = RunProgram(
        {kestrow, "-p", "m328p", "--sym", dir.Write("good.sym", "00000000 T main\n"), hex});
    // With the status, this shows that the hex file and device used above are accepted, so those
    // failures come from the symbol files.
    EXPECT_EQ(listed.err, "");
    EXPECT_EQ(listed.status, 0);
}
