/*
 * Turns a symbol's place, binding and kind into the section name and the one-letter class that nm
 * shows, keeping no state.
 */
#include "symbols.h"

#include <cctype>

const char* SectionOf(SymbolPlace place) {
    switch (place) {
        case SymbolPlace::kAbsolute:
            return "*ABS*";
        case SymbolPlace::kUndefined:
            return "*UND*";
        case SymbolPlace::kCommon:
            return "*COM*";
        default:
            return "";
    }
}

char NmLetter(const Symbol& symbol) {
    const bool object = symbol.kind == SymbolKind::kObject;
    // Common comes before any look at the binding, so even a weak or local common symbol gives
    // 'C'.
    if (symbol.place == SymbolPlace::kCommon) return 'C';
    if (symbol.place == SymbolPlace::kUndefined) {
        if (symbol.binding != SymbolBinding::kWeak) return 'U';
        return object ? 'v' : 'w';
    }
    // Weakness outranks the section: a weak function in kText gives 'W', not 'T', and a place of
    // kUntold still gets a letter.
    if (symbol.binding == SymbolBinding::kWeak) return object ? 'V' : 'W';
    char letter = '?';
    switch (symbol.place) {
        case SymbolPlace::kText:
            letter = 't';
            break;
        case SymbolPlace::kData:
            letter = 'd';
            break;
        case SymbolPlace::kReadOnly:
            letter = 'r';
            break;
        case SymbolPlace::kBss:
            letter = 'b';
            break;
        case SymbolPlace::kAbsolute:
            letter = 'a';
            break;
        default:
            return '?';
    }
    // Only local and global symbols get here: a global kData one turns 'd' into 'D'.
    return symbol.binding == SymbolBinding::kGlobal
               ? static_cast<char>(std::toupper(static_cast<unsigned char>(letter)))
               : letter;
}
