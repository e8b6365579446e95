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

// The words the names must not be, in lower case: what avra and avr-as read
// as registers, mnemonics, operators and the current address, and what the
// header defines.
class Reserved {
public:
    explicit Reserved(const Part& part) {
        for (int r = 0; r < 32; ++r) words_.insert("r" + std::to_string(r));
        for (const char* word :
             {"x", "y", "z", "xl", "xh", "yl", "yh", "zl", "zh", "pc",
              // avra's functions
              "low", "high", "byte2", "byte3", "byte4", "lwrd", "hwrd", "page", "exp2", "log2",
              "defined", "strlen",
              // avr-as's relocation operators
              "lo8", "hi8", "hh8", "hlo8", "hhi8", "pm", "pm_lo8", "pm_hi8", "pm_hh8", "gs",
              // the mnemonics no line is decoded to
              "brcc", "brcs", "brbc", "brbs", "bclr", "bset", "cbr", "sbr",
              // the preprocessor's own, beside its macros of __ and a capital
              "avr", "__has_include", "__has_include_next"})
            words_.insert(word);
        for (const FormFacts& form : Forms()) {
            if (form.id != FormId::kUnknown) words_.insert(std::string(form.mnemonic));
        }
        for (const IoDefinition& io : part.io) {
            if (io.name) words_.insert(Lower(io.name));
        }
        for (const DataDefinition& data : part.dataNames) words_.insert(Lower(data.name));
    }

    bool operator()(const std::string& name) const {
        if (name.size() > 2 && name[0] == '_' && name[1] == '_' &&
            std::isupper(static_cast<unsigned char>(name[2])))
            return true;
        const std::string lower = Lower(name);
        // The listing's own labels: "avr" or "sub" and four or five hex digits.
        if ((lower.size() == 7 || lower.size() == 8) &&
            (lower.starts_with("avr") || lower.starts_with("sub")) &&
            std::all_of(lower.begin() + 3, lower.end(), IsHexDigit))
            return true;
        return words_.contains(lower);
    }

private:
    std::unordered_set<std::string> words_;
};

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
            return a >= t.base &&
                   a < std::int64_t{t.base} + std::int64_t{t.slots} * part.vectorWords;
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
            const std::uint32_t slot = table.base + v * part.vectorWords;
            const auto at = std::lower_bound(
                in.lines.begin(), in.lines.end(), slot, [](const Line& line, std::uint32_t a) {
                    return static_cast<std::uint32_t>(line.address) < a;
                });
            if (at == in.lines.end() || static_cast<std::uint32_t>(at->address) != slot) continue;
            const auto i = static_cast<std::size_t>(at - in.lines.begin());
            if (in.roles[i] != LineRole::kCode || at->flow != Flow::kJump || at->target < 0 ||
                inTable(at->target))
                continue;
            const auto target = static_cast<std::uint32_t>(at->target);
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

    const Reserved reserved(*in.part);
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
        if (std::isdigit(static_cast<unsigned char>(name[0])) || reserved(name))
            name.insert(0, "_");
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
