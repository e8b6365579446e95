/*
 * Reads the text that nm prints, in its BSD or System V layout, into a list of symbols.
 * ReadSymbolFile loads the whole file, picks the layout once from its first words, and hands each
 * line that is not blank to BsdLine or SysvLine. Both parse numbers with Hex and get binding,
 * place and kind from the type letter through Lettered. The first faulty line ends the reading
 * with a message and no symbols. After a System V listing, PlaceWeakSymbols needs the complete
 * list, since a weak symbol may stand before the ones that reveal its section's place.
 */
#include "symbol_file.h"

#include <cctype>
#include <cstdio>
#include <map>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "byte_reader.h"
#include "record_digits.h"

namespace {

// `before`, the field in quotes, `after`: appended piece by piece, where GCC
// 12 at -O2 takes a chain of operator+ for an overlapping copy (-Wrestrict).
std::string Quoted(std::string_view before, std::string_view field, std::string_view after) {
    std::string text(before);
    text.append(1, '\'').append(field).append(1, '\'').append(after);
    return text;
}

// What one of nm's letters tells of a symbol.
struct Letter {
    char letter;
    SymbolBinding binding;
    SymbolPlace place;
    SymbolKind kind;
};

constexpr Letter letters[] = {
    {'T', SymbolBinding::kGlobal, SymbolPlace::kText, SymbolKind::kUntold},
    {'t', SymbolBinding::kLocal, SymbolPlace::kText, SymbolKind::kUntold},
    {'D', SymbolBinding::kGlobal, SymbolPlace::kData, SymbolKind::kUntold},
    {'d', SymbolBinding::kLocal, SymbolPlace::kData, SymbolKind::kUntold},
    {'R', SymbolBinding::kGlobal, SymbolPlace::kReadOnly, SymbolKind::kUntold},
    {'r', SymbolBinding::kLocal, SymbolPlace::kReadOnly, SymbolKind::kUntold},
    {'B', SymbolBinding::kGlobal, SymbolPlace::kBss, SymbolKind::kUntold},
    {'b', SymbolBinding::kLocal, SymbolPlace::kBss, SymbolKind::kUntold},
    {'A', SymbolBinding::kGlobal, SymbolPlace::kAbsolute, SymbolKind::kUntold},
    {'a', SymbolBinding::kLocal, SymbolPlace::kAbsolute, SymbolKind::kUntold},
    {'C', SymbolBinding::kGlobal, SymbolPlace::kCommon, SymbolKind::kUntold},
    {'U', SymbolBinding::kGlobal, SymbolPlace::kUndefined, SymbolKind::kUntold},
    // Weak symbols: nm says whether they are objects, not where they are.
    {'W', SymbolBinding::kWeak, SymbolPlace::kUntold, SymbolKind::kUntold},
    {'V', SymbolBinding::kWeak, SymbolPlace::kUntold, SymbolKind::kObject},
    {'w', SymbolBinding::kWeak, SymbolPlace::kUndefined, SymbolKind::kUntold},
    {'v', SymbolBinding::kWeak, SymbolPlace::kUndefined, SymbolKind::kObject},
    {'N', SymbolBinding::kGlobal, SymbolPlace::kOther, SymbolKind::kUntold},
    {'n', SymbolBinding::kLocal, SymbolPlace::kOther, SymbolKind::kUntold},
    {'?', SymbolBinding::kGlobal, SymbolPlace::kOther, SymbolKind::kUntold},
};

const Letter* FindLetter(char c) {
    for (const Letter& l : letters)
        if (l.letter == c) return &l;
    return nullptr;
}

std::string_view Trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t");
    // A blank field gives an empty view; without this, npos would reach substr, which throws.
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// A hexadecimal number of at most 32 bits, as nm writes addresses and sizes.
std::optional<std::uint32_t> Hex(std::string_view s) {
    // Sixteen digits fill 64 bits exactly, so value cannot overflow in the loop. Zero-padded
    // 64-bit addresses pass, while 100000000 is turned away by the range check after it.
    if (s.empty() || s.size() > 16) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : s) {
        const std::uint8_t digit = digitValues[static_cast<unsigned char>(c)];
        if (digit == notADigit) return std::nullopt;
        value = value * 16 + digit;
    }
    if (value > 0xFFFFFFFF) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

// A line's fault, or the symbol it gives; lines of headings give neither.
struct LineRead {
    std::optional<Symbol> symbol;
    std::string fault;
};

// A symbol with what its letter tells.
std::optional<Symbol> Lettered(char c) {
    const Letter* letter = FindLetter(c);
    if (!letter) return std::nullopt;
    Symbol s;
    s.binding = letter->binding;
    s.place = letter->place;
    s.kind = letter->kind;
    // The section that goes with the place; SysvLine replaces it with the one its line names.
    s.section = SectionOf(letter->place);
    return s;
}

// "ADDRESS [SIZE] LETTER NAME"; undefined symbols have no address.
LineRead BsdLine(std::string_view line) {
    std::vector<std::uint32_t> numbers;
    for (;;) {
        // With nothing but blanks left, the search gives npos, and min turns that into the line's
        // size, so field comes out empty and the line is faulted below.
        line = line.substr(std::min(line.size(), line.find_first_not_of(" \t")));
        const std::string_view field = line.substr(0, line.find_first_of(" \t"));
        if (field.empty()) return {std::nullopt, "no symbol type letter"};
        line.remove_prefix(field.size());
        // A lone letter is the type even where it is also a hex digit, as A, b or D are; a lone
        // decimal digit is still a number.
        if (field.size() == 1 && !std::isdigit(static_cast<unsigned char>(field[0]))) {
            std::optional<Symbol> s = Lettered(field[0]);
            if (!s) return {std::nullopt, Quoted("unknown symbol type ", field, "")};
            // All the rest of the line is the name, so one with blanks in it, such as a demangled
            // C++ signature, stays whole.
            s->name = Trim(line);
            if (s->name.empty()) return {std::nullopt, "no symbol name"};
            if (numbers.empty() && s->place != SymbolPlace::kUndefined)
                return {std::nullopt, "no address"};
            // For "00000100 0000001a T main" numbers holds 0x100 and 0x1a: the address first, then
            // the size.
            if (!numbers.empty()) s->address = numbers[0];
            if (numbers.size() == 2) s->size = numbers[1];
            return {std::move(s), ""};
        }
        const std::optional<std::uint32_t> number = Hex(field);
        if (!number)
            return {std::nullopt,
                    Quoted("", field, " is neither a 32-bit hexadecimal number nor a type letter")};
        if (numbers.size() == 2) return {std::nullopt, "more than an address and a size"};
        numbers.push_back(*number);
    }
}

// "NAME|VALUE|CLASS|TYPE|SIZE|LINE|SECTION", each field padded with spaces.
LineRead SysvLine(std::string_view line) {
    if (line.starts_with("Symbols from ") || line.starts_with("Name ")) return {};
    std::string_view fields[7];
    // Fields are cut from the right, since a name may hold bars itself: after six cuts,
    // operator|(A, B) is left whole as the name.
    for (int n = 6; n > 0; --n) {
        const std::size_t bar = line.rfind('|');
        if (bar == std::string_view::npos) return {std::nullopt, "fewer than 7 fields"};
        fields[n] = Trim(line.substr(bar + 1));
        line = line.substr(0, bar);
    }
    fields[0] = Trim(line);
    if (fields[2].size() != 1) return {std::nullopt, "no symbol type letter"};
    std::optional<Symbol> s = Lettered(fields[2][0]);
    if (!s) return {std::nullopt, Quoted("unknown symbol type ", fields[2], "")};
    s->name = fields[0];
    if (s->name.empty()) return {std::nullopt, "no symbol name"};
    const std::optional<std::uint32_t> value = Hex(fields[1]), size = Hex(fields[4]);
    // An empty value passes for an undefined symbol alone; a malformed one is a fault even there.
    if (!value && !(fields[1].empty() && s->place == SymbolPlace::kUndefined))
        return {std::nullopt, "no address"};
    if (!size && !fields[4].empty()) return {std::nullopt, "its size is not a number"};
    s->address = value.value_or(0);
    s->size = size.value_or(0);
    // The TYPE column overrides the kind that Lettered took from the letter; anything but these
    // two words, an empty column included, becomes kOther.
    s->kind = fields[3] == "FUNC"     ? SymbolKind::kFunction
              : fields[3] == "OBJECT" ? SymbolKind::kObject
                                      : SymbolKind::kOther;
    s->section = fields[6];
    return {std::move(s), ""};
}

// nm's System V listing names the sections of weak symbols but classes only
// the others: a weak one is where the others of its section are.
void PlaceWeakSymbols(Symbols& symbols) {
    // With a t symbol in .text, a W symbol in .text becomes kText; if no symbol with a known place
    // shares its section, it stays kUntold.
    std::map<std::string, SymbolPlace> places;
    for (const Symbol& s : symbols)
        if (s.place != SymbolPlace::kUntold && !s.section.empty()) places[s.section] = s.place;
    // Set after the loop so that it holds whatever the symbols said, and even when no absolute
    // symbol is listed.
    places["*ABS*"] = SymbolPlace::kAbsolute;
    for (Symbol& s : symbols) {
        const auto found = places.find(s.section);
        if (s.place == SymbolPlace::kUntold && found != places.end()) s.place = found->second;
    }
}

}  // namespace

SymbolFileRead ReadSymbolFile(const Source& source) {
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(source.name.c_str(), "rb"));
    const SymbolFileRead cannotOpen{std::nullopt, "Can't open " + source.Shown()};
    if (!file) return cannotOpen;
    std::string text;
    char block[1 << 14];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, file.get())) > 0;)
        text.append(block, n);
    // A read that fails midway counts as a failure to open, so a cut-off text is not parsed.
    if (std::ferror(file.get())) return cannotOpen;

    Symbols symbols;
    const std::size_t start = std::min(text.find_first_not_of(" \t\r\n"), text.size());
    const bool sysv = std::string_view(text).substr(start).starts_with("Symbols from ");
    long long lineNumber = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line(text.data() + at, end - at);
        // Steps over the line feed; a last line without one puts at past the size, which ends the
        // loop.
        at = end + 1;
        // Counted before blank lines are skipped, so that a message names the physical line.
        ++lineNumber;
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (Trim(line).empty()) continue;
        LineRead read = sysv ? SysvLine(line) : BsdLine(line);
        if (!read.fault.empty())
            return {std::nullopt, "Syntax error in symbol file " + source.Shown() + ": " +
                                      read.fault + ". Line #" + std::to_string(lineNumber)};
        if (read.symbol) symbols.push_back(std::move(*read.symbol));
    }
    if (sysv) PlaceWeakSymbols(symbols);
    return {std::move(symbols), ""};
}
