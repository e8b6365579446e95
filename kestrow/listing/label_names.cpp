#include "label_names.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "form_table.h"
#include "registry.h"

namespace {

constexpr std::size_t longestName = 200;

std::string Lower(std::string_view name) {
    std::string lower(name);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

bool IsHexDigit(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}
bool IsDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The words of avra and avr-as that are no names, beside the registers r0..r31
// and the mnemonics: the pointer registers and their halves, the current
// address, the operators, the mnemonics no line is decoded to, and the
// preprocessor's own words.
constexpr std::string_view assemblerWords[] = {
    "x", "y", "z", "xl", "xh", "yl", "yh", "zl", "zh", "pc",
    // avra's functions
    "low", "high", "byte2", "byte3", "byte4", "lwrd", "hwrd", "page", "exp2", "log2", "defined",
    "strlen",
    // avr-as's relocation operators
    "lo8", "hi8", "hh8", "hlo8", "hhi8", "pm", "pm_lo8", "pm_hi8", "pm_hh8", "gs",
    // mnemonics that the decoders write otherwise
    "brcc", "brcs", "brbc", "brbs", "bclr", "bset", "cbr", "sbr",
    // the preprocessor's
    "avr", "__has_include", "__has_include_next"};

// Whether the name is a word that the assemblers or the header take for
// something else, in any case. Looked up one by one: a listing has few names
// to make, and most differ in their first letter.
bool Reserved(const std::string& name, const Part& part) {
    // The preprocessor's macros: __AVR_ATmega328P__, __GNUC__ and the like.
    if (name.size() > 2 && name[0] == '_' && name[1] == '_' &&
        std::isupper(static_cast<unsigned char>(name[2])))
        return true;
    // A register: r and a number below 32 ("r07" too), or one of the
    // listing's own labels: avr or sub and four or five hexadecimal digits.
    const auto digits = [&](std::size_t from, bool (*digit)(char)) {
        return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(from), name.end(), digit);
    };
    if ((name.size() == 2 || name.size() == 3) && (name[0] | 0x20) == 'r' && digits(1, IsDigit) &&
        std::stoi(name.substr(1)) < 32)
        return true;
    if ((name.size() == 7 || name.size() == 8) &&
        (SameIgnoringCase(name.substr(0, 3), "avr") ||
         SameIgnoringCase(name.substr(0, 3), "sub")) &&
        digits(3, IsHexDigit))
        return true;
    const auto is = [&](std::string_view word) { return SameIgnoringCase(name, word); };
    return std::any_of(std::begin(assemblerWords), std::end(assemblerWords), is) ||
           std::any_of(
               Forms().begin(), Forms().end(),
               [&](const FormFacts& f) { return f.id != FormId::kUnknown && is(f.mnemonic); }) ||
           std::any_of(part.io.begin(), part.io.end(),
                       [&](const IoDefinition& io) { return io.name && is(io.name); }) ||
           std::any_of(part.dataNames.begin(), part.dataNames.end(),
                       [&](const DataDefinition& d) { return is(d.name); });
}

// The preference among the symbols of one address: lower first.
int Rank(const Symbol& s) {
    const std::string_view name = s.name;
    const bool bound =
        name.ends_with("_start") || name.ends_with("_end") || name == "_etext" || name == "_edata";
    const int kind = s.kind == SymbolKind::kFunction ? 0
                     : s.kind == SymbolKind::kObject ? 1
                     : bound                         ? 4
                     : s.kind == SymbolKind::kUntold ? 2
                                                     : 3;
    const int binding = s.binding == SymbolBinding::kGlobal ? 0
                        : s.binding == SymbolBinding::kWeak ? 1
                                                            : 2;
    return 3 * kind + binding;
}

// The name of the handler of each address that the jumps of the vector slots
// name, where one vector does (or the reset vector).
std::vector<NamedLabel> HandlerNames(const LabelNaming& in) {
    const Part& part = *in.part;
    const auto inTable = [&](std::int64_t a) {
        return std::any_of(in.tables.begin(), in.tables.end(), [&](const VectorTable& t) {
            return a >= t.base && a < std::int64_t{t.End(part.vectorWords)};
        });
    };
    // By destination: the first vector that names it, and how many do.
    struct Named {
        std::uint32_t vector, count;
    };
    std::unordered_map<std::uint32_t, Named> handlers;
    std::vector<std::uint32_t> order;
    for (const VectorTable& table : in.tables) {
        for (std::uint32_t v = 0; v < table.slots; ++v) {
            const std::uint32_t slot = table.Slot(v, part.vectorWords);
            const std::size_t i = FirstLineFrom(in.lines, slot);
            if (i == in.lines.size() || static_cast<std::uint32_t>(in.lines[i].address) != slot)
                continue;
            const Line& line = in.lines[i];
            if (in.roles[i] != LineRole::kCode || line.flow != Flow::kJump || line.target < 0 ||
                inTable(line.target))
                continue;
            const auto target = static_cast<std::uint32_t>(line.target);
            const auto [entry, fresh] = handlers.try_emplace(target, Named{v, 0});
            if (fresh) order.push_back(target);
            ++entry->second.count;
            if (v == 0) entry->second.vector = 0;
        }
    }
    std::vector<NamedLabel> names;
    for (const std::uint32_t target : order) {
        const Named& named = handlers[target];
        if (named.vector != 0 && named.count > 1) continue;
        const char* vector =
            named.vector < part.vectors.size() ? part.vectors[named.vector] : nullptr;
        if (vector && *vector) names.push_back({target, std::string(vector) + "_handler"});
    }
    return names;
}

}  // namespace

std::vector<NamedLabel> LabelNames(const LabelNaming& in) {
    std::vector<NamedLabel> names;
    // The first symbol of each address by the preference.
    for (std::size_t i = 0; i < in.symbols.size();) {
        const std::uint32_t address = in.symbols[i]->address;
        const Symbol* best = in.symbols[i];
        for (; i < in.symbols.size() && in.symbols[i]->address == address; ++i) {
            const Symbol* s = in.symbols[i];
            if (Rank(*s) < Rank(*best) || (Rank(*s) == Rank(*best) && s->name < best->name))
                best = s;
        }
        names.push_back({address / 2, best->name});
    }
    const std::size_t symbolNames = names.size();
    for (NamedLabel& handler : HandlerNames(in)) {
        const auto taken = std::lower_bound(
            names.begin(), names.begin() + static_cast<std::ptrdiff_t>(symbolNames),
            handler.address, [](const NamedLabel& n, std::uint32_t a) { return n.address < a; });
        if (taken == names.begin() + static_cast<std::ptrdiff_t>(symbolNames) ||
            taken->address != handler.address)
            names.push_back(std::move(handler));
    }
    std::sort(names.begin(), names.end(),
              [](const NamedLabel& a, const NamedLabel& b) { return a.address < b.address; });
    if (names.empty()) return names;

    std::vector<bool> cut(names.size(), false);
    std::unordered_map<std::string, std::uint32_t> uses;  // of each name in lower case
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string& name = names[i].name;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') c = '_';
        }
        if (name.size() > longestName) {
            name.resize(longestName);
            cut[i] = true;
        }
        if (std::isdigit(static_cast<unsigned char>(name[0])) || Reserved(name, *in.part))
            name = "_" + name;
        ++uses[Lower(name)];
    }
    // The word address as the listing's own labels write it.
    const int digits = in.part->flashWords <= 0x10000 ? 4 : 5;
    std::unordered_set<std::string> final;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (uses[Lower(names[i].name)] == 1 && !cut[i]) final.insert(Lower(names[i].name));
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string& name = names[i].name;
        if (uses[Lower(name)] == 1 && !cut[i]) continue;
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "_%0*X", digits, names[i].address);
        name += suffix;
        // A symbol may have that very name already.
        while (!final.insert(Lower(name)).second) name += '_';
    }
    return names;
}
