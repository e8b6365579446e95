#include "flow.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string_view>

#include "instruction.h"
#include "registry.h"

namespace {

// The mnemonic of a form's key: "ldi %s, 0x%02X" is "ldi".
std::string_view Mnemonic(std::size_t form) {
    const std::string_view key = Forms()[form].key;
    return key.substr(0, key.find(' '));
}

// What a form does that the pass follows beyond its flow: the registers it
// loads with known values, and the reads of program memory.
enum class Effect : std::uint8_t {
    kNone,        // writes no register the pass keeps
    kLdi,         // Rh = K
    kSubi,        // Rh -= K
    kSbci,        // Rh -= K + borrow
    kCpi,         // compares Rh with K: the bound of a switch
    kMov,         // Rd = Rr
    kMovw,        // Rd+1:Rd = Rr+1:Rr
    kWritesRd,    // Rd (bits 8..4) gets a value the pass does not know
    kWritesRh,    // r16 + bits 7..4 likewise
    kWritesPair,  // adiw, sbiw: r24 + 2 * bits 5..4 and the next one
    kWritesR0R1,  // the multiplies
    kLpm,         // lpm/elpm with Rd (or r0) and Z, Z+ moves Z
    kPointer,     // ld/st with X+, -X, Y+, -Y, Z+, -Z: the pointer moves
    kOut,         // out A, Rr: RAMPZ for elpm
};

struct FormFacts2 {
    Flow flow = Flow::kNext;
    Effect effect = Effect::kNone;
    bool elpm = false;
};

// What each mnemonic does that the pass follows, in alphabetical order.
struct MnemonicFacts {
    std::string_view mnemonic;
    Flow flow;
    Effect effect;
};
constexpr MnemonicFacts kMnemonics[] = {
    {"adc", Flow::kNext, Effect::kWritesRd},
    {"add", Flow::kNext, Effect::kWritesRd},
    {"adiw", Flow::kNext, Effect::kWritesPair},
    {"and", Flow::kNext, Effect::kWritesRd},
    {"andi", Flow::kNext, Effect::kWritesRh},
    {"asr", Flow::kNext, Effect::kWritesRd},
    {"bld", Flow::kNext, Effect::kWritesRd},
    {"call", Flow::kCall, Effect::kNone},
    {"clr", Flow::kNext, Effect::kWritesRd},
    {"com", Flow::kNext, Effect::kWritesRd},
    {"cpi", Flow::kNext, Effect::kCpi},
    {"cpse", Flow::kSkip, Effect::kNone},
    {"dec", Flow::kNext, Effect::kWritesRd},
    {"eicall", Flow::kIndirectCall, Effect::kNone},
    {"eijmp", Flow::kIndirectJump, Effect::kNone},
    {"elpm", Flow::kNext, Effect::kLpm},
    {"eor", Flow::kNext, Effect::kWritesRd},
    {"fmul", Flow::kNext, Effect::kWritesR0R1},
    {"fmuls", Flow::kNext, Effect::kWritesR0R1},
    {"fmulsu", Flow::kNext, Effect::kWritesR0R1},
    {"icall", Flow::kIndirectCall, Effect::kNone},
    {"ijmp", Flow::kIndirectJump, Effect::kNone},
    {"in", Flow::kNext, Effect::kWritesRd},
    {"inc", Flow::kNext, Effect::kWritesRd},
    {"jmp", Flow::kJump, Effect::kNone},
    {"lac", Flow::kNext, Effect::kWritesRd},
    {"las", Flow::kNext, Effect::kWritesRd},
    {"lat", Flow::kNext, Effect::kWritesRd},
    {"ld", Flow::kNext, Effect::kWritesRd},
    {"ldd", Flow::kNext, Effect::kWritesRd},
    {"ldi", Flow::kNext, Effect::kLdi},
    {"lds", Flow::kNext, Effect::kWritesRd},
    {"lpm", Flow::kNext, Effect::kLpm},
    {"lsl", Flow::kNext, Effect::kWritesRd},
    {"lsr", Flow::kNext, Effect::kWritesRd},
    {"mov", Flow::kNext, Effect::kMov},
    {"movw", Flow::kNext, Effect::kMovw},
    {"mul", Flow::kNext, Effect::kWritesR0R1},
    {"muls", Flow::kNext, Effect::kWritesR0R1},
    {"mulsu", Flow::kNext, Effect::kWritesR0R1},
    {"neg", Flow::kNext, Effect::kWritesRd},
    {"or", Flow::kNext, Effect::kWritesRd},
    {"ori", Flow::kNext, Effect::kWritesRh},
    {"out", Flow::kNext, Effect::kOut},
    {"pop", Flow::kNext, Effect::kWritesRd},
    {"rcall", Flow::kCall, Effect::kNone},
    {"ret", Flow::kReturn, Effect::kNone},
    {"reti", Flow::kReturn, Effect::kNone},
    {"rjmp", Flow::kJump, Effect::kNone},
    {"rol", Flow::kNext, Effect::kWritesRd},
    {"ror", Flow::kNext, Effect::kWritesRd},
    {"sbc", Flow::kNext, Effect::kWritesRd},
    {"sbci", Flow::kNext, Effect::kSbci},
    {"sbic", Flow::kSkip, Effect::kNone},
    {"sbis", Flow::kSkip, Effect::kNone},
    {"sbiw", Flow::kNext, Effect::kWritesPair},
    {"sbrc", Flow::kSkip, Effect::kNone},
    {"sbrs", Flow::kSkip, Effect::kNone},
    {"ser", Flow::kNext, Effect::kWritesRh},
    {"st", Flow::kNext, Effect::kNone},
    {"sub", Flow::kNext, Effect::kWritesRd},
    {"subi", Flow::kNext, Effect::kSubi},
    {"swap", Flow::kNext, Effect::kWritesRd},
    {"xch", Flow::kNext, Effect::kWritesRd},
};
static_assert(std::is_sorted(std::begin(kMnemonics), std::end(kMnemonics),
                             [](const MnemonicFacts& a, const MnemonicFacts& b) {
                                 return a.mnemonic < b.mnemonic;
                             }));

const std::vector<FormFacts2>& FactsOfForms() {
    static const std::vector<FormFacts2> facts = [] {
        std::vector<FormFacts2> all(Forms().size());
        for (std::size_t f = 0; f < all.size(); ++f) {
            const std::string_view key = Forms()[f].key, m = Mnemonic(f);
            FormFacts2& x = all[f];
            const auto known = std::lower_bound(
                std::begin(kMnemonics), std::end(kMnemonics), m,
                [](const MnemonicFacts& e, std::string_view name) { return e.mnemonic < name; });
            if (known != std::end(kMnemonics) && known->mnemonic == m) {
                x.flow = known->flow;
                x.effect = known->effect;
            }
            if (Forms()[f].kind == FormKind::kBranch) x.flow = Flow::kBranch;
            if (Forms()[f].kind == FormKind::kUnknown) x.flow = Flow::kInvalid;
            x.elpm = m == "elpm";
            // The reduced core's lds loads r16..r31; ld and st with a pointer
            // that moves move it.
            if (m == "lds" && key.find("0x%02X") != std::string_view::npos)
                x.effect = Effect::kWritesRh;
            if ((m == "ld" || m == "st") && key.find_first_of("+-") != std::string_view::npos)
                x.effect = Effect::kPointer;
        }
        return all;
    }();
    return facts;
}

// What the pass knows of a register.
struct Value {
    enum Kind : std::uint8_t {
        kUnknown,
        kKnown,     // holds `value`
        kIndexLow,  // Z = an index + `value`: its low and high half
        kIndexHigh,
        kTableLow,  // a word read from a table at byte `value`: its halves
        kTableHigh,
        kPendingLow,  // unknown, less `value` (subi), waiting for its sbci
    } kind = kUnknown;
    std::uint16_t value = 0;
};

constexpr std::uint8_t kRampz = 0x3B;  // the I/O address of RAMPZ

class Tracker {
public:
    // Forgets all; cheap when nothing is known, as between lines of data.
    void Forget() {
        if (clean_) return;
        regs_.fill({});
        rampz = 0;
        bound = -1;
        clean_ = true;
    }
    void Touch() { clean_ = false; }
    // What a call leaves: the registers a called routine may change are unknown.
    void AfterCall() {
        for (int r : {0, 1, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 30, 31}) regs_[r] = {};
    }
    Value& operator[](unsigned r) { return regs_[r]; }
    const Value& operator[](unsigned r) const { return regs_[r]; }

    bool ZKnown() const { return Is(30, Value::kKnown) && Is(31, Value::kKnown); }
    std::uint32_t Z() const { return regs_[30].value | regs_[31].value << 8; }
    void SetZ(std::uint32_t z) {
        regs_[30] = {Value::kKnown, static_cast<std::uint8_t>(z)};
        regs_[31] = {Value::kKnown, static_cast<std::uint8_t>(z >> 8)};
    }
    // Z as an index into a table: its base.
    bool ZIndexed(std::uint16_t& base) const { return Pair(30, Value::kIndexLow, base); }
    bool ZIndexed() const {
        std::uint16_t base;
        return ZIndexed(base);
    }
    // Z as a word read from a table: the table's byte address.
    bool ZFromTable(std::uint16_t& base) const { return Pair(30, Value::kTableLow, base); }
    std::uint32_t rampz = 0;
    int bound = -1;  // the last cpi's constant: the entries of a switch table

private:
    bool Is(unsigned r, Value::Kind k) const { return regs_[r].kind == k; }
    bool Pair(unsigned low, Value::Kind k, std::uint16_t& base) const {
        if (!Is(low, k) || regs_[low + 1].kind != k + 1 || regs_[low].value != regs_[low + 1].value)
            return false;
        base = regs_[low].value;
        return true;
    }
    std::array<Value, 32> regs_{};
    bool clean_ = true;
};

class Pass {
public:
    explicit Pass(const FlowInput& in) : in_(in), facts_(FactsOfForms().data()) {
        result_.marks.assign(in.lines.size(), Mark::kUnreached);
        // The lines cover the words in order; a two-word line's second word may lie
        // past the image, and the room for it keeps the loop free of tests.
        lineAt_.assign(in.words + 1, kNone);
        for (std::size_t i = 0; i < in.lines.size(); ++i) {
            const Line& line = in.lines[i];
            lineAt_[line.address] = static_cast<std::int32_t>(i);
            if (line.words == 2) lineAt_[line.address + 1] = kSecondWord;
        }
        lineAt_.pop_back();
        read_.assign(in.words, false);
    }

    FlowResult Run() {
        for (const std::uint32_t entry : in_.entries) Reach(entry);
        // Each round follows what the last found; tables the scan finds add
        // entries. A few rounds reach everything an idiom hides.
        for (int round = 0; round < 16 && !work_.empty(); ++round) {
            Follow();
            Scan();
        }
        std::sort(result_.reads.begin(), result_.reads.end());
        return std::move(result_);
    }

private:
    static constexpr std::int32_t kNone = -1, kSecondWord = -2;

    const Line* LineAt(std::uint32_t a) const {
        if (a >= in_.words || lineAt_[a] < 0) return nullptr;
        return &in_.lines[static_cast<std::size_t>(lineAt_[a])];
    }
    std::uint16_t Word(std::uint32_t a) const { return ReadWord(in_.image + 2 * a); }

    void Reach(std::int64_t a) {
        if (a < 0 || a >= in_.words || a >= in_.flashWords) return;
        const auto at = static_cast<std::uint32_t>(a);
        if (lineAt_[at] == kSecondWord) {
            if (std::find(result_.misaligned.begin(), result_.misaligned.end(), at) ==
                result_.misaligned.end())
                result_.misaligned.push_back(at);
            return;
        }
        if (lineAt_[at] < 0) return;
        const auto i = static_cast<std::size_t>(lineAt_[at]);
        if (result_.marks[i] != Mark::kUnreached) return;
        if (facts_[in_.lines[i].form].flow == Flow::kInvalid) return;
        result_.marks[i] = Mark::kCode;
        work_.push_back(at);
    }

    // The worklist: each reached line once, so the pass is linear in the image.
    void Follow() {
        while (!work_.empty()) {
            const std::uint32_t a = work_.back();
            work_.pop_back();
            const Line& line = *LineAt(a);
            const std::uint32_t next = a + line.words;
            switch (facts_[line.form].flow) {
                case Flow::kNext:
                case Flow::kIndirectCall:
                    Reach(next);
                    break;
                case Flow::kBranch:
                case Flow::kCall:
                    Reach(next);
                    Reach(line.target);
                    break;
                case Flow::kJump:
                    Reach(line.target);
                    break;
                case Flow::kSkip: {
                    Reach(next);
                    const Line* skipped = LineAt(next);
                    Reach(std::int64_t{next} + (skipped ? skipped->words : 1));
                    break;
                }
                case Flow::kReturn:
                case Flow::kIndirectJump:
                case Flow::kInvalid:
                    break;
            }
        }
    }

    // avr-gcc's __tablejump2__: lsl ZL, rol ZH, then a read of the table.
    bool IsTableJump(std::int32_t target) const {
        return target >= 0 && static_cast<std::uint32_t>(target) + 1 < in_.words &&
               Word(static_cast<std::uint32_t>(target)) == 0x0FEE &&
               Word(static_cast<std::uint32_t>(target) + 1) == 0x1FFF;
    }

    // A table of code addresses at word `base`: `bound` entries when the
    // switch said how many, else as long as the words name instructions.
    void TableOfAddresses(std::uint32_t base, int bound, bool calls = false) {
        for (int n = 0; bound < 0 ? n < 512 : n < bound; ++n) {
            const std::uint32_t a = base + static_cast<std::uint32_t>(n);
            const Line* entry = LineAt(a);
            if (!entry || result_.marks[static_cast<std::size_t>(lineAt_[a])] == Mark::kCode) break;
            const std::uint16_t target = Word(a);
            const Line* destination = LineAt(target);
            if (!destination || facts_[destination->form].flow == Flow::kInvalid) break;
            const auto i = static_cast<std::size_t>(lineAt_[a]);
            if (entry->words != 1) break;  // a line of two words cannot name one address
            result_.marks[i] = Mark::kCodeAddress;
            if (calls) result_.indirectCalls.push_back(target);
            Reach(target);
        }
    }

    // A table of instructions at word `base` that ijmp enters: each entry is code.
    void TableOfJumps(std::uint32_t base, int bound) {
        for (int n = 0; n < std::min(bound, 512); ++n) Reach(base + static_cast<std::uint32_t>(n));
    }

    void MarkRead(std::uint32_t byteAddress) {
        const std::uint32_t word = byteAddress / 2;
        if (word < in_.words && !read_[word]) {
            read_[word] = true;
            result_.reads.push_back(word);
        }
    }

    // The reached lines in address order, with what the registers hold as
    // control falls through: the idioms that hide destinations and data.
    void Scan() {
        Tracker t;
        for (std::size_t i = 0; i < in_.lines.size(); ++i) {
            const Line& line = in_.lines[i];
            if (result_.marks[i] != Mark::kCode) {
                t.Forget();
                continue;
            }
            const std::uint16_t w = Word(static_cast<std::uint32_t>(line.address));
            const FormFacts2& f = facts_[line.form];
            Apply(t, f, w);
            switch (f.flow) {
                case Flow::kCall:
                case Flow::kJump:
                    if (IsTableJump(line.target)) {
                        std::uint16_t base;
                        if (t.ZIndexed(base)) TableOfAddresses(base, t.bound);
                    }
                    if (f.flow == Flow::kCall) {
                        t.AfterCall();
                    } else {
                        t.Forget();
                    }
                    break;
                case Flow::kIndirectCall:
                case Flow::kIndirectJump: {
                    std::uint16_t base;
                    const bool call = f.flow == Flow::kIndirectCall;
                    if (t.ZKnown()) {
                        if (call) result_.indirectCalls.push_back(t.Z());
                        Reach(t.Z());
                    } else if (t.ZFromTable(base)) {
                        TableOfAddresses(base / 2, -1, call);
                    } else if (f.flow == Flow::kIndirectJump && t.ZIndexed(base) && t.bound > 0) {
                        TableOfJumps(base, t.bound);
                    }
                    if (f.flow == Flow::kIndirectCall) {
                        t.AfterCall();
                    } else {
                        t.Forget();
                    }
                    break;
                }
                case Flow::kReturn:
                    t.Forget();
                    break;
                default:
                    break;
            }
        }
    }

    void Apply(Tracker& t, const FormFacts2& f, std::uint16_t w) {
        if (f.effect == Effect::kNone) {
            borrow_ = false;
            return;
        }
        t.Touch();
        const unsigned d5 = Instruction::FieldD5(w), rh = 16 + Instruction::FieldD4(w);
        const auto k = static_cast<std::uint8_t>(Instruction::FieldK8(w));
        switch (f.effect) {
            case Effect::kLdi:
                t[rh] = {Value::kKnown, k};
                break;
            case Effect::kSubi:
                if (t[rh].kind == Value::kKnown) {
                    borrow_ = t[rh].value < k;
                    t[rh].value = static_cast<std::uint8_t>(t[rh].value - k);
                } else {
                    t[rh] = {Value::kPendingLow, k};
                }
                break;
            case Effect::kSbci: {
                Value& low = t[rh - 1];
                if (t[rh].kind == Value::kKnown && low.kind == Value::kKnown) {
                    t[rh].value = static_cast<std::uint8_t>(t[rh].value - k - (borrow_ ? 1 : 0));
                } else if (low.kind == Value::kPendingLow &&
                           (t[rh].kind == Value::kUnknown || t[rh].kind == Value::kKnown)) {
                    // Z = index - (K:K'), the index's high byte known or taken as 0:
                    // the table lies at -(K:K') past it.
                    const unsigned high = t[rh].kind == Value::kKnown ? t[rh].value : 0;
                    const auto base =
                        static_cast<std::uint16_t>((high << 8) - (k << 8 | low.value));
                    low = {Value::kIndexLow, base};
                    t[rh] = {Value::kIndexHigh, base};
                } else {
                    t[rh] = {};
                }
                break;
            }
            case Effect::kCpi:
                t.bound = k;
                break;
            case Effect::kMov:
                t[d5] = t[Instruction::FieldR5(w)];
                break;
            case Effect::kMovw: {
                const unsigned d = 2 * Instruction::FieldD4(w), r = 2 * Instruction::FieldR4(w);
                t[d] = t[r];
                t[d + 1] = t[r + 1];
                break;
            }
            case Effect::kLpm: {
                // lpm and elpm alone load r0; "lpm Rd, Z+" has bit 0 set.
                const bool implicit = w == 0x95C8 || w == 0x95D8;
                const unsigned rd = implicit ? 0 : d5;
                const bool increment = !implicit && (w & 1);
                std::uint16_t base = 0;
                Value loaded{};
                if (t.ZKnown()) {
                    MarkRead((f.elpm ? t.rampz << 16 : 0) | t.Z());
                    if (increment) t.SetZ(t.Z() + 1);
                } else if (t.ZIndexed(base)) {
                    MarkRead((f.elpm ? t.rampz << 16 : 0) | base);
                    // A word read low byte first with Z+, then its high byte.
                    loaded = {increment ? Value::kTableLow : Value::kTableHigh, base};
                }
                const bool high = loaded.kind == Value::kTableHigh && rd > 0 &&
                                  t[rd - 1].kind == Value::kTableLow && t[rd - 1].value == base;
                if (rd == 30 || rd == 31) {
                    t[30] = t[31] = {};
                }
                t[rd] = (loaded.kind == Value::kTableLow || high) ? loaded : Value{};
                if (increment && !t.ZKnown() && !t.ZIndexed(base)) t[30] = t[31] = {};
                break;
            }
            case Effect::kOut:
                if (Instruction::FieldA6(w) == kRampz) {
                    t.rampz = t[d5].kind == Value::kKnown ? t[d5].value : 0;
                }
                break;
            case Effect::kWritesRd:
                t[d5] = {};
                break;
            case Effect::kWritesRh:
                t[rh] = {};
                break;
            case Effect::kWritesPair: {
                const unsigned p = 24 + 2 * ((w >> 4) & 3);
                if (p == 30 && t.ZKnown()) {
                    t.SetZ(t.Z() +
                           ((w & 0x0100) ? -Instruction::FieldK6(w) : Instruction::FieldK6(w)));
                } else if (p != 30 || !t.ZIndexed()) {
                    t[p] = t[p + 1] = {};
                }
                break;
            }
            case Effect::kWritesR0R1:
                t[0] = t[1] = {};
                break;
            case Effect::kPointer: {
                // ld/st with X (26), Y (28) or Z (30) moving: bits 3..2 name it.
                const unsigned pointer = (w & 0x000C) == 0x000C ? 26 : (w & 0x0008) ? 28 : 30;
                if ((w & 0xFC00) == 0x9000 && !(w & 0x0200)) t[d5] = {};  // a load's register
                if (!(pointer == 30 && t.ZIndexed())) t[pointer] = t[pointer + 1] = {};
                break;
            }
            case Effect::kNone:
                break;
        }
        if (f.effect != Effect::kSubi) borrow_ = false;
    }

    const FlowInput& in_;
    const FormFacts2* facts_;
    FlowResult result_;
    std::vector<std::int32_t> lineAt_;
    std::vector<std::uint8_t> read_;
    std::vector<std::uint32_t> work_;
    bool borrow_ = false;
};

}  // namespace

Flow FlowOfForm(std::size_t form) {
    return FactsOfForms()[form].flow;
}

FlowResult FollowFlow(const FlowInput& input) {
    return Pass(input).Run();
}
