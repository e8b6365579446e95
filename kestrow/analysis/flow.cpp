#include "flow.h"

#include <algorithm>
#include <array>

#include "address_set.h"
#include "code_model.h"
#include "data_runs.h"
#include "find_byte.h"
#include "instruction.h"
#include "left_as_they_come.h"
#include "registry.h"

namespace {

// What the pass knows of a register; all zero bytes is unknown, and with no
// member initializers a tracker's 32 of them are cleared at once.
struct Value {
    enum Kind : std::uint8_t {
        kUnknown,
        kKnown,     // holds `value`
        kIndexLow,  // Z = an index + `value`: its low and high half
        kIndexHigh,
        kTableLow,  // a word read from a table at byte `value`: its halves
        kTableHigh,
        kPendingLow,  // unknown, less `value` (subi), waiting for its sbci
    } kind;
    std::uint16_t value;
};

constexpr std::uint8_t kRampz = 0x3B;  // the I/O address of RAMPZ

class Tracker {
public:
    // Forgets all; cheap when nothing is known, as between lines of data.
    void Forget() {
        if (clean_) return;
        regs_ = {};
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

    bool Known(unsigned r) const { return Is(r, Value::kKnown); }
    bool ZKnown() const { return Known(30) && Known(31); }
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

// How much likelier code than not a chunk must be, in quarter bits: one that
// something names as code, one that nothing names right after reached code
// (where a routine that nothing calls would stand), and one elsewhere, which
// must also hold four lines or more with those it brings along.
constexpr int kNamedChunk = 0, kAfterCode = 16, kUnnamedChunk = 32;
constexpr std::size_t kUnnamedLines = 4;

class Pass {
public:
    explicit Pass(const FlowInput& in) : in_(in), reachable_(std::min(in.words, in.flashWords)) {
        result_.roles.assign(in.lines.size(), LineRole::kData);
        // The lines cover the words in order; a two-word line's second word may lie
        // past the image, and the room for it keeps the loop free of tests.
        // Every word gets its line: no value is read before it is written.
        lineAt_.resize(in.words + 17);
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
        // Past the image no word has a line: a start-up loop's rjmp may name
        // one of the 16 after it.
        std::fill_n(lineAt_.begin() + in.words, 17, kNone);
        // What the symbols say is data is as good as read.
        read_ = in.knownData ? *in.knownData : AddressSet(in.words);
        named_ = AddressSet(in.words);
        inChunk_.assign(in.lines.size(), 0);
        scanned_.assign(in.lines.size(), 0);
        chunkOf_.assign(in.lines.size(), kNoChunk);
        // Which chunks are weighed is in the bits, so that the chunks need no
        // clearing.
        weighed_ = AddressSet(in.lines.size());
        chunks_.resize(in.lines.size());
    }

    FlowResult Run() {
        for (const std::uint32_t entry : in_.entries) Reach(entry);
        // Each round follows what the last found; tables the scan finds add
        // entries, and so do the chunks the flow does not reach that are plainly
        // code. A few rounds reach everything an idiom hides.
        // The chunks nothing names are weighed in the first two rounds that
        // find nothing more to follow: the second weighs those the first made
        // neighbours of code; more would cost rounds that find next to nothing.
        for (int round = 0, sweeps = 0; round < 24; ++round) {
            Follow();
            Scan();
            if (work_.empty() && !Weigh(sweeps++ < 2)) break;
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
    LineRole RoleOf(std::size_t i) const { return result_.roles[i]; }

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
        if (result_.roles[i] != LineRole::kData || in_.lines[i].flow == Flow::kInvalid) return -1;
        result_.roles[i] = LineRole::kCode;
        fresh_.push_back(i);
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
                switch (line.flow) {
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

    // ---- Chunks the flow does not reach ------------------------------------

    static bool EndsChunk(const Line& line) {
        constexpr unsigned ends = 1u << static_cast<unsigned>(Flow::kReturn) |
                                  1u << static_cast<unsigned>(Flow::kJump) |
                                  1u << static_cast<unsigned>(Flow::kIndirectJump) |
                                  1u << static_cast<unsigned>(Flow::kInvalid);
        return (ends >> static_cast<unsigned>(line.flow) & 1) != 0;
    }
    bool Unreached(std::size_t i) const {
        return result_.roles[i] == LineRole::kData && !IsGap(in_.lines[i]);
    }
    // Whether a destination is a line that code could run: in the flash, the
    // first word of an instruction.
    bool SoundDestination(std::int32_t target) const {
        if (target < 0 || static_cast<std::uint64_t>(target) >= reachable_) return false;
        const Line* line = LineAt(static_cast<std::uint32_t>(target));
        return line && !IsGap(*line) && line->flow != Flow::kInvalid;
    }
    // Whether a code address could name the line at `a`: the first word of an
    // instruction that no reached instruction runs into, not a vector slot.
    bool RoutineStart(std::uint32_t a) const {
        if (a == 0 || !SoundDestination(static_cast<std::int32_t>(a))) return false;
        for (const VectorTable& table : in_.tables) {
            if (a > table.base && a < table.End(in_.vectorWords)) return false;
        }
        const auto i = static_cast<std::size_t>(lineAt_[a]);
        if (i == 0) return true;
        const Line& before = in_.lines[i - 1];
        return RoleOf(i - 1) != LineRole::kCode || EndsChunk(before) ||
               static_cast<std::uint32_t>(before.address) + before.words != a;
    }
    // A code address found in data or in an ldi pair: weighed once the flow
    // has run.
    void Name(std::uint32_t a) {
        if (a < in_.words && !named_.test(a) && RoutineStart(a)) {
            named_.set(a);
            named_list_.push_back(a);
        }
    }
    // A named routine that is plainly code, or already reached, is called; a
    // name for a word of a table is none.
    bool TakeNamed(std::uint32_t a) {
        const auto i = static_cast<std::size_t>(lineAt_[a]);
        if (RoleOf(i) == LineRole::kData) {
            if (!TakeIfPlainlyCode(i, kNamedChunk)) return false;
            result_.indirectCalls.push_back(a);
            return true;
        }
        // Reached code is a routine where the line before it returns: after a
        // jump there stands, as often as not, the rest of the same routine,
        // which a number that happens to be its address would rename.
        if (RoleOf(i) == LineRole::kCode &&
            (i == 0 || in_.lines[i - 1].flow == Flow::kReturn || RoleOf(i - 1) != LineRole::kCode))
            result_.indirectCalls.push_back(a);
        return true;
    }

    // What a chunk is on its own, weighed once: where it ends, whether it is
    // sound (every line an instruction with a sound destination, none read as
    // data, no text, control never running past it into erased flash or the
    // end of the image) and how likely code the model finds it.
    struct Chunk {
        std::uint32_t end;
        std::int32_t score;
        std::uint32_t targets, targetsEnd;  // its destinations in targets_
        bool sound;
    };
    const Chunk& Weighed(std::size_t begin) {
        Chunk& chunk = chunks_[begin];
        if (weighed_.test(begin)) return chunk;
        weighed_.set(begin);
        const std::size_t n = in_.lines.size();
        chunk.targets = static_cast<std::uint32_t>(targets_.size());
        std::size_t end = begin;
        bool sound = true;
        CodeScorer scorer;
        while (end < n && Unreached(end)) {
            const Line& line = in_.lines[end++];
            // Past the first fault only the end is wanted. The lines read as
            // data are looked for once the end is known.
            sound = sound && line.flow != Flow::kInvalid &&
                    (line.target < 0 || SoundDestination(line.target));
            if (sound) {
                if (line.target >= 0) {
                    targets_.push_back(static_cast<std::uint32_t>(line.target));
                } else if (line.flow == Flow::kSkip && end + 1 < n) {
                    targets_.push_back(static_cast<std::uint32_t>(in_.lines[end + 1].address));
                }
                scorer.Add(line);
            }
            if (EndsChunk(line)) break;
        }
        const Line& last = in_.lines[end - 1];
        if (!EndsChunk(last) && (end == n || IsGap(in_.lines[end]))) sound = false;
        const auto from = static_cast<std::uint32_t>(in_.lines[begin].address);
        const std::uint32_t to =
            std::min(static_cast<std::uint32_t>(last.address) + last.words, in_.words);
        // A line read as data is no code; a read of a two-word line's second
        // word is not its line's.
        if (sound && read_.any(from, to)) {
            for (std::size_t i = begin; i < end && sound; ++i)
                sound = !read_.test(static_cast<std::size_t>(in_.lines[i].address));
        }
        chunk.sound = sound && !HoldsText(in_.image + 2 * from, 2 * std::size_t{to - from});
        chunk.score = scorer.score();
        chunk.end = static_cast<std::uint32_t>(end);
        chunk.targetsEnd = static_cast<std::uint32_t>(targets_.size());
        if (chunk.sound) {
            for (std::size_t i = begin; i < end; ++i) {
                if (chunkOf_[i] == kNoChunk) chunkOf_[i] = static_cast<std::uint32_t>(begin);
            }
        }
        return chunk;
    }

    // Takes the chunk that begins with line `first` as code when it is plainly
    // code together with the chunks it brings along: each unreached destination
    // of theirs, chunk by chunk. All of them must be sound, hold `lines` lines
    // or more, and the model must find them likelier code than not by
    // `margin`. Taken together, no line of theirs names a destination that is
    // not code.
    bool TakeIfPlainlyCode(std::size_t first, int margin, std::size_t lines = 1) {
        constexpr std::size_t kMostChunks = 1024;
        taking_.clear();
        pending_.assign(1, first);
        int score = 0;
        std::size_t taken = 0;
        bool sound = true;
        while (sound && !pending_.empty()) {
            const std::size_t begin = pending_.back();
            pending_.pop_back();
            if (!Unreached(begin) || inChunk_[begin]) continue;
            const Chunk& chunk = Weighed(begin);
            sound = chunk.sound && taking_.size() < kMostChunks;
            if (!sound) break;
            inChunk_[begin] = 1;
            taking_.push_back(begin);
            score += chunk.score;
            taken += chunk.end - begin;
            // A destination inside a chunk weighed before brings that chunk.
            for (std::uint32_t t = chunk.targets; t < chunk.targetsEnd; ++t) {
                const auto line = static_cast<std::size_t>(lineAt_[targets_[t]]);
                pending_.push_back(chunkOf_[line] == kNoChunk ? line : chunkOf_[line]);
            }
        }
        const bool code = sound && taken >= lines && score > margin;
        for (const std::size_t begin : taking_) {
            inChunk_[begin] = 0;
            if (!code) continue;
            for (std::size_t i = begin; i < chunks_[begin].end; ++i)
                result_.roles[i] = LineRole::kCode;
            fresh_.push_back(begin);
        }
        grew_ = grew_ || code;
        return code;
    }

    // Weighs what the flow has not reached: the named routines, the linker's
    // trampolines (jmp after jmp), and every other chunk. Returns whether it
    // found code.
    bool Weigh(bool unnamed) {
        grew_ = false;
        std::erase_if(named_list_, [this](std::uint32_t a) { return TakeNamed(a); });
        const std::size_t n = unnamed ? in_.lines.size() : 0;
        const std::span<const LineRole> roles(result_.roles.data(), n);
        // The lines not reached (a gap, perhaps), found past the reached ones.
        for (std::size_t i = 0; (i = FindByte(roles, i, LineRole::kData)) < n;) {
            if (IsGap(in_.lines[i])) {
                ++i;
                continue;
            }
            std::size_t jumps = i;
            while (jumps < n && Unreached(jumps) && in_.lines[jumps].form == FormId::kJmp &&
                   SoundDestination(in_.lines[jumps].target))
                ++jumps;
            // Jumps one after another to sound destinations, as the linker's
            // trampolines or a vector table are: code, to be followed.
            if (jumps - i >= 2) {
                for (; i < jumps; ++i) Reach(in_.lines[i].address);
                continue;
            }
            const Chunk& chunk = Weighed(i);
            const std::size_t end = chunk.end;
            // A lone jump says too little of itself to be weighed.
            if (!chunk.sound || (end == i + 1 && in_.lines[i].flow == Flow::kJump)) {
                i = end;
                continue;
            }
            if (i > 0 && RoleOf(i - 1) == LineRole::kCode && EndsChunk(in_.lines[i - 1])) {
                TakeIfPlainlyCode(i, kAfterCode);
            } else {
                TakeIfPlainlyCode(i, kUnnamedChunk, kUnnamedLines);
            }
            i = end;
        }
        return grew_ || !work_.empty();
    }

    // ---- Tables and idioms -------------------------------------------------

    // avr-gcc's __tablejump2__: lsl ZL, rol ZH, then a read of the table.
    bool IsTableJump(std::int32_t target) const {
        return target >= 0 && static_cast<std::uint32_t>(target) + 1 < in_.words &&
               Word(static_cast<std::uint32_t>(target)) == 0x0FEE &&
               Word(static_cast<std::uint32_t>(target) + 1) == 0x1FFF;
    }

    // Whether the word at `a` may be an entry of a table of code addresses.
    bool TableWord(std::uint32_t a) const {
        const Line* entry = LineAt(a);
        return entry && entry->words == 1 &&
               result_.roles[static_cast<std::size_t>(lineAt_[a])] != LineRole::kCode;
    }
    void TakeTableWord(std::uint32_t a, bool calls) {
        const std::uint16_t target = Word(a);
        result_.roles[static_cast<std::size_t>(lineAt_[a])] = LineRole::kCodeAddress;
        if (calls) result_.indirectCalls.push_back(target);
        Reach(target);
    }

    // A table of code addresses at word `base` with `bound` entries, as a
    // switch or a start-up loop says.
    void BoundedTable(std::uint32_t base, int bound, bool calls = false) {
        for (int n = 0; n < bound; ++n) {
            const std::uint32_t a = base + static_cast<std::uint32_t>(n);
            if (!TableWord(a) || !SoundDestination(Word(a))) break;
            TakeTableWord(a, calls);
        }
    }
    // A table of handlers whose length nothing says: it runs on while each
    // word names a routine that is plainly code.
    void OpenTable(std::uint32_t base, bool calls) {
        for (std::uint32_t a = base; a < base + 512; ++a) {
            if (!TableWord(a)) break;
            const std::uint16_t target = Word(a);
            if (!RoutineStart(target) || (target >= base && target <= a)) break;
            const auto i = static_cast<std::size_t>(lineAt_[target]);
            if (RoleOf(i) == LineRole::kData && !TakeIfPlainlyCode(i, kNamedChunk)) break;
            TakeTableWord(a, calls);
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
    // A read through the data space, where the reduced core sees its flash.
    void MarkMappedRead(std::uint32_t dataAddress) {
        if (dataAddress >= in_.flashInData && dataAddress - in_.flashInData < in_.flashInDataBytes)
            MarkRead(in_.flashInDataFrom + dataAddress - in_.flashInData);
    }
    // The .data initial values: data, and the code addresses among them
    // (vtables, pointers to functions) name routines.
    void InitialValues(std::uint32_t byteAddress, std::uint32_t bytes) {
        const std::uint32_t end = std::min<std::uint32_t>(byteAddress + bytes, 2 * in_.words);
        if (byteAddress >= end) return;
        MarkRead(byteAddress);
        read_.set(byteAddress / 2, (end + 1) / 2);
        for (std::uint32_t b = byteAddress; b + 1 < end; ++b)
            Name(in_.image[b] | static_cast<std::uint32_t>(in_.image[b + 1]) << 8);
    }

    // avr-gcc's start-up loops, entered at their test:
    //     ldi ...               the bound's high byte, the pointers
    //     rjmp test
    //   body: ...               copies a byte, or calls a table's entry
    //   test: cpi rL, lo8(end)
    //     cpc rH, rBound
    //     brne body
    // The .data copy reads from Z (lpm, elpm or ld through the data space) into
    // X; the constructor and destructor tables run with Y through __tablejump2__.
    void StartupLoop(const Tracker& t, std::size_t jump) {
        const Line& rjmp = in_.lines[jump];
        if (rjmp.target <= rjmp.address || rjmp.target - rjmp.address > 16) return;
        const std::int32_t test = lineAt_[static_cast<std::uint32_t>(rjmp.target)];
        if (test < 0 || static_cast<std::size_t>(test) + 1 >= in_.lines.size()) return;
        const Line& cpi = in_.lines[static_cast<std::size_t>(test)];
        const Line& cpc = in_.lines[static_cast<std::size_t>(test) + 1];
        const unsigned pointer = cpi.operands.d;
        if (cpi.form != FormId::kCpi || (pointer != 26 && pointer != 28) ||
            cpc.form != FormId::kCpc || cpc.operands.d != pointer + 1 || !t.Known(cpc.operands.r) ||
            !t.Known(pointer) || !t.Known(pointer + 1))
            return;
        const std::uint32_t bound = t[cpc.operands.r].value << 8 | cpi.operands.k;
        const std::uint32_t start = t[pointer].value | t[pointer + 1].value << 8;
        for (std::size_t i = jump + 1; i < static_cast<std::size_t>(test); ++i) {
            const Line& line = in_.lines[i];
            const Effect effect = EffectOf(line.form);
            if (pointer == 26 && bound > start && t.ZKnown()) {
                if (effect == Effect::kLpmPlus) return InitialValues(t.Z(), bound - start);
                if (effect == Effect::kElpmPlus)
                    return InitialValues(t.rampz << 16 | t.Z(), bound - start);
                if (line.form == FormId::kLdZPlus && t.Z() >= in_.flashInData &&
                    t.Z() - in_.flashInData < in_.flashInDataBytes)
                    return InitialValues(in_.flashInDataFrom + t.Z() - in_.flashInData,
                                         bound - start);
            }
            if (pointer == 28 && line.target >= 0 && IsTableJump(line.target)) {
                const std::uint32_t low = std::min(start, bound), high = std::max(start, bound);
                return BoundedTable(low, static_cast<int>(std::min<std::uint32_t>(high - low, 512)),
                                    true);
            }
        }
    }

    // The reached lines in address order, with what the registers hold as
    // control falls through: the idioms that hide destinations and data.
    // Each stretch of reached lines that holds lines reached since the last
    // scan. What the registers hold is followed within a stretch, which ends
    // where the tracking forgets all (a jump, a return), so the others would
    // only find again what they found.
    static bool EndsStretch(const Line& line) {
        return line.flow != Flow::kInvalid && EndsChunk(line);
    }
    void Scan() {
        std::vector<std::size_t> fresh;
        fresh.swap(fresh_);
        const std::size_t n = in_.lines.size();
        for (const std::size_t f : fresh) {
            if (scanned_[f]) continue;
            std::size_t begin = f, end = f;
            while (begin > 0 && result_.roles[begin - 1] == LineRole::kCode &&
                   !EndsStretch(in_.lines[begin - 1]))
                --begin;
            while (end < n && result_.roles[end] == LineRole::kCode) {
                if (EndsStretch(in_.lines[end++])) break;
            }
            ScanStretch(begin, end);
        }
    }

    // Whether the ldi at line `i`, into an odd register, ends a pair that loads
    // a word address into registers that pass it (not the pointers, which
    // avr-gcc loads with data addresses, or Z for an icall, which the tracking
    // follows) and no wider constant (a float, a long).
    bool LoadsAPointer(std::size_t i) const {
        const auto ldi = [&](std::size_t at, unsigned d) {
            return at < in_.lines.size() && in_.lines[at].form == FormId::kLdi &&
                   in_.lines[at].operands.d == d;
        };
        const unsigned d = in_.lines[i].operands.d;
        return (d & 1) && d < 26 && i > 0 && ldi(i - 1, d - 1) && !ldi(i + 1, d + 1) &&
               !(i >= 2 && ldi(i - 2, d - 2));
    }

    void ScanStretch(std::size_t begin, std::size_t end) {
        Tracker t;
        for (std::size_t i = begin; i < end; ++i) {
            scanned_[i] = 1;
            const Line& line = in_.lines[i];
            const Flow flow = line.flow;
            // Most lines leave the registers the pass keeps alone and go on.
            const Effect effect = EffectOf(line.form);
            if (effect == Effect::kNone) {
                borrow_ = false;
                if (flow == Flow::kNext || flow == Flow::kBranch || flow == Flow::kSkip) continue;
            } else {
                Apply(t, line, effect, i);
            }
            if (line.form == FormId::kLdi && (line.operands.d & 1) && i > begin &&
                in_.lines[i - 1].form == FormId::kLdi &&
                in_.lines[i - 1].operands.d + 1u == line.operands.d) {
                const auto value =
                    static_cast<std::uint16_t>(in_.lines[i - 1].operands.k | line.operands.k << 8);
                result_.addressLoads.push_back({static_cast<std::uint32_t>(i - 1),
                                                static_cast<std::uint32_t>(i), value, false});
                if (LoadsAPointer(i)) Name(value);
            }
            switch (flow) {
                case Flow::kCall:
                case Flow::kJump:
                    if (IsTableJump(line.target)) {
                        std::uint16_t base;
                        if (t.ZIndexed(base)) BoundedTable(base, t.bound >= 0 ? t.bound : 512);
                    }
                    if (flow == Flow::kCall) {
                        t.AfterCall();
                    } else {
                        StartupLoop(t, i);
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
                        OpenTable(base / 2, call);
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

    void Apply(Tracker& t, const Line& line, Effect effect, std::size_t index) {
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
                    subiAt_[d] = static_cast<std::uint32_t>(index);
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
                    result_.addressLoads.push_back(
                        {subiAt_[d - 1], static_cast<std::uint32_t>(index), base, true});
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
            case Effect::kLoad:
            case Effect::kLoadMovesPointer:
            case Effect::kStoreMovesPointer: {
                // ld/st with X (26), Y (28) or Z (30), the pointer staying or moving: a
                // load also writes its register, and may read the flash through the
                // data space.
                const unsigned pointer = FactsOf(line.form).does.pointer;
                std::uint16_t base;
                if (effect != Effect::kStoreMovesPointer) {
                    if (t.Known(pointer) && t.Known(pointer + 1)) {
                        MarkMappedRead((t[pointer].value | t[pointer + 1].value << 8) + k);
                    } else if (pointer == 30 && t.ZIndexed(base)) {
                        MarkMappedRead(base);
                    }
                    t[d] = {};
                }
                if (effect == Effect::kLoad) break;
                if (!(pointer == 30 && t.ZIndexed())) t[pointer] = t[pointer + 1] = {};
                break;
            }
            case Effect::kNone:
                break;
        }
        if (effect != Effect::kSubi) borrow_ = false;
    }

    const FlowInput& in_;
    const std::uint64_t reachable_;  // words the flow can reach: listed, and in the flash
    FlowResult result_;
    std::vector<std::int32_t, LeftAsTheyCome<std::int32_t>> lineAt_;
    AddressSet read_;                         // words the code reads as data
    AddressSet named_;                        // code addresses found, weighed or not
    std::vector<std::uint32_t> named_list_;   // those not taken yet
    std::array<std::uint32_t, 32> subiAt_{};  // the line of each register\'s last subi
    std::vector<std::uint8_t> scanned_;       // lines that Scan has read
    std::vector<std::size_t> fresh_;          // lines reached since the last scan
    static constexpr std::uint32_t kNoChunk = ~std::uint32_t{0};
    std::vector<std::uint32_t> chunkOf_;  // the first line of the chunk weighed that holds each
    std::vector<Chunk, LeftAsTheyCome<Chunk>> chunks_;  // by the line that begins each weighed_
    AddressSet weighed_;
    std::vector<std::uint8_t> inChunk_;   // the chunks being taken, by their first line
    std::vector<std::size_t> taking_;     // their first lines
    std::vector<std::size_t> pending_;    // those of the chunks still to weigh
    std::vector<std::uint32_t> targets_;  // the destinations of the chunks weighed
    bool grew_ = false;
    std::vector<std::size_t> work_;
    bool borrow_ = false;
};

}  // namespace

FlowResult FollowFlow(const FlowInput& input) {
    return Pass(input).Run();
}
