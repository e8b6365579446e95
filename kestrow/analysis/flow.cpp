#include "flow.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "address_set.h"
#include "instruction.h"
#include "left_as_they_come.h"
#include "registry.h"

namespace {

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
    explicit Pass(const FlowInput& in) : in_(in), reachable_(std::min(in.words, in.flashWords)) {
        result_.marks.assign(in.lines.size(), Mark::kUnreached);
        // The lines cover the words in order; a two-word line's second word may lie
        // past the image, and the room for it keeps the loop free of tests.
        // Every word gets its line: no value is read before it is written.
        lineAt_.resize(in.words + 1);
        for (std::size_t i = 0; i < in.lines.size(); ++i) {
            const Line& line = in.lines[i];
            if (IsGap(line)) {
                std::fill_n(lineAt_.begin() + line.address, line.words,
                            static_cast<std::int32_t>(i));
                continue;
            }
            lineAt_[line.address] = static_cast<std::int32_t>(i);
            if (line.words == 2) lineAt_[line.address + 1] = kSecondWord;
        }
        lineAt_.pop_back();
        read_ = AddressSet(in.words);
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

    // Marks the line at `a` as code when it is a line not reached yet and no
    // data; returns its index, or -1. The flow reaching the second word of a
    // two-word line is noted as misaligned.
    std::int64_t Take(std::int64_t a) {
        if (static_cast<std::uint64_t>(a) >= reachable_) return -1;
        const auto at = static_cast<std::uint32_t>(a);
        const std::int32_t index = lineAt_[at];
        if (index < 0) {
            if (index == kSecondWord &&
                std::find(result_.misaligned.begin(), result_.misaligned.end(), at) ==
                    result_.misaligned.end())
                result_.misaligned.push_back(at);
            return -1;
        }
        const auto i = static_cast<std::size_t>(index);
        if (result_.marks[i] != Mark::kUnreached || FlowOf(in_.lines[i]) == Flow::kInvalid)
            return -1;
        result_.marks[i] = Mark::kCode;
        return index;
    }
    void Reach(std::int64_t a) {
        if (const std::int64_t i = Take(a); i >= 0) work_.push_back(static_cast<std::size_t>(i));
    }

    // The worklist of line indices: each reached line once, so the pass is
    // linear in the image; each taken along the flow that falls through to it.
    void Follow() {
        while (!work_.empty()) {
            std::int64_t i = static_cast<std::int64_t>(work_.back());
            work_.pop_back();
            while (i >= 0) {
                const Line& line = in_.lines[static_cast<std::size_t>(i)];
                const std::uint32_t next = static_cast<std::uint32_t>(line.address) + line.words;
                switch (FlowOf(line)) {
                    case Flow::kNext:
                    case Flow::kIndirectCall:
                        i = Take(next);
                        break;
                    case Flow::kBranch:
                    case Flow::kCall:
                        Reach(line.target);
                        i = Take(next);
                        break;
                    case Flow::kJump:
                        i = Take(line.target);
                        break;
                    case Flow::kSkip: {
                        const Line* skipped = LineAt(next);
                        Reach(std::int64_t{next} + (skipped ? skipped->words : 1));
                        i = Take(next);
                        break;
                    }
                    case Flow::kReturn:
                    case Flow::kIndirectJump:
                    case Flow::kInvalid:
                        i = -1;
                        break;
                }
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
            if (!destination || FlowOf(*destination) == Flow::kInvalid) break;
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
        if (word < in_.words && !read_.test(word)) {
            read_.set(word);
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
            const Flow flow = FlowOf(line);
            Apply(t, line);
            switch (flow) {
                case Flow::kCall:
                case Flow::kJump:
                    if (IsTableJump(line.target)) {
                        std::uint16_t base;
                        if (t.ZIndexed(base)) TableOfAddresses(base, t.bound);
                    }
                    if (flow == Flow::kCall) {
                        t.AfterCall();
                    } else {
                        t.Forget();
                    }
                    break;
                case Flow::kIndirectCall:
                case Flow::kIndirectJump: {
                    std::uint16_t base;
                    const bool call = flow == Flow::kIndirectCall;
                    if (t.ZKnown()) {
                        if (call) result_.indirectCalls.push_back(t.Z());
                        Reach(t.Z());
                    } else if (t.ZFromTable(base)) {
                        TableOfAddresses(base / 2, -1, call);
                    } else if (flow == Flow::kIndirectJump && t.ZIndexed(base) && t.bound > 0) {
                        TableOfJumps(base, t.bound);
                    }
                    if (flow == Flow::kIndirectCall) {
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

    void Apply(Tracker& t, const Line& line) {
        const Effect effect = FactsOf(line.form).does.effect;
        if (effect == Effect::kNone) {
            borrow_ = false;
            return;
        }
        t.Touch();
        const unsigned d = line.operands.d;
        const std::uint8_t k = line.operands.k;
        switch (effect) {
            case Effect::kLdi:
                t[d] = {Value::kKnown, k};
                break;
            case Effect::kSubi:
                if (t[d].kind == Value::kKnown) {
                    borrow_ = t[d].value < k;
                    t[d].value = static_cast<std::uint8_t>(t[d].value - k);
                } else {
                    t[d] = {Value::kPendingLow, k};
                }
                break;
            case Effect::kSbci: {
                Value& low = t[d - 1];
                if (t[d].kind == Value::kKnown && low.kind == Value::kKnown) {
                    t[d].value = static_cast<std::uint8_t>(t[d].value - k - (borrow_ ? 1 : 0));
                } else if (low.kind == Value::kPendingLow &&
                           (t[d].kind == Value::kUnknown || t[d].kind == Value::kKnown)) {
                    // Z = index - (K:K'), the index's high byte known or taken as 0:
                    // the table lies at -(K:K') past it.
                    const unsigned high = t[d].kind == Value::kKnown ? t[d].value : 0;
                    const auto base =
                        static_cast<std::uint16_t>((high << 8) - (k << 8 | low.value));
                    low = {Value::kIndexLow, base};
                    t[d] = {Value::kIndexHigh, base};
                } else {
                    t[d] = {};
                }
                break;
            }
            case Effect::kCpi:
                t.bound = k;
                break;
            case Effect::kMov:
                t[d] = t[line.operands.r];
                break;
            case Effect::kMovw:
                t[d] = t[line.operands.r];
                t[d + 1] = t[line.operands.r + 1u];
                break;
            case Effect::kLpm:
            case Effect::kLpmPlus:
            case Effect::kElpm:
            case Effect::kElpmPlus: {
                // lpm and elpm alone load r0, their operand register 0.
                const bool extended = effect == Effect::kElpm || effect == Effect::kElpmPlus;
                const bool increment = effect == Effect::kLpmPlus || effect == Effect::kElpmPlus;
                std::uint16_t base = 0;
                Value loaded{};
                if (t.ZKnown()) {
                    MarkRead((extended ? t.rampz << 16 : 0) | t.Z());
                    if (increment) t.SetZ(t.Z() + 1);
                } else if (t.ZIndexed(base)) {
                    MarkRead((extended ? t.rampz << 16 : 0) | base);
                    // A word read low byte first with Z+, then its high byte.
                    loaded = {increment ? Value::kTableLow : Value::kTableHigh, base};
                }
                const bool high = loaded.kind == Value::kTableHigh && d > 0 &&
                                  t[d - 1].kind == Value::kTableLow && t[d - 1].value == base;
                if (d == 30 || d == 31) {
                    t[30] = t[31] = {};
                }
                t[d] = (loaded.kind == Value::kTableLow || high) ? loaded : Value{};
                if (increment && !t.ZKnown() && !t.ZIndexed(base)) t[30] = t[31] = {};
                break;
            }
            case Effect::kOut:
                if (line.operands.a == kRampz) {
                    t.rampz = t[d].kind == Value::kKnown ? t[d].value : 0;
                }
                break;
            case Effect::kWritesRd:
                t[d] = {};
                break;
            case Effect::kAdiw:
            case Effect::kSbiw:
                if (d == 30 && t.ZKnown()) {
                    t.SetZ(t.Z() + (effect == Effect::kSbiw ? -k : k));
                } else if (d != 30 || !t.ZIndexed()) {
                    t[d] = t[d + 1] = {};
                }
                break;
            case Effect::kWritesR0R1:
                t[0] = t[1] = {};
                break;
            case Effect::kLoadMovesPointer:
            case Effect::kStoreMovesPointer: {
                // ld/st with X (26), Y (28) or Z (30) moving: a load also writes its register.
                const unsigned pointer = FactsOf(line.form).does.pointer;
                if (effect == Effect::kLoadMovesPointer) t[d] = {};
                if (!(pointer == 30 && t.ZIndexed())) t[pointer] = t[pointer + 1] = {};
                break;
            }
            case Effect::kNone:
                break;
        }
        if (effect != Effect::kSubi) borrow_ = false;
    }

    static Flow FlowOf(const Line& line) { return line.flow; }

    const FlowInput& in_;
    const std::uint64_t reachable_;  // words the flow can reach: listed, and in the flash
    FlowResult result_;
    std::vector<std::int32_t, LeftAsTheyCome<std::int32_t>> lineAt_;
    AddressSet read_;
    std::vector<std::size_t> work_;
    bool borrow_ = false;
};

}  // namespace

FlowResult FollowFlow(const FlowInput& input) {
    return Pass(input).Run();
}
