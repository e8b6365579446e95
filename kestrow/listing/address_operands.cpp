#include "address_operands.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "format_text.h"
#include "instruction.h"
#include "registry.h"

namespace {

// What the code does with a register pair after loading an address into it,
// as far as the lines that follow show without a jump in between.
enum class Use : std::uint8_t {
    kUnknown,    // nothing the lines show
    kFlash,      // Z reads the first 64 KiB of program memory: lpm
    kCode,       // Z is called or jumped through: icall, ijmp
    kDataSpace,  // a pointer that ld or st goes through
    kPassed,     // handed on: to a call, or stored
    kOther,      // taken as a number: arithmetic, compared, written over
};

// The pointer (26, 28, 30) a form loads or stores data through, or 0.
unsigned DataPointerOf(const Line& line) {
    switch (line.form) {
        case FormId::kStX:
            return 26;
        case FormId::kStY:
        case FormId::kStdY:
            return 28;
        case FormId::kStZ:
        case FormId::kStdZ:
            return 30;
        default:
            break;
    }
    const Behaviour does = FactsOf(line.form).does;
    const bool load = does.effect == Effect::kLoad || does.effect == Effect::kLoadMovesPointer ||
                      does.effect == Effect::kStoreMovesPointer;
    return load ? does.pointer : 0;
}

bool Lpm(const Line& line) {
    const Effect effect = EffectOf(line.form);
    return effect == Effect::kLpm || effect == Effect::kLpmPlus;
}
bool Elpm(const Line& line) {
    const Effect effect = EffectOf(line.form);
    return effect == Effect::kElpm || effect == Effect::kElpmPlus;
}

// Stores of a register to memory, the stack included.
bool StoresRegister(FormId form) {
    switch (form) {
        case FormId::kPush:
        case FormId::kSts:
        case FormId::kStsReduced:
        case FormId::kStX:
        case FormId::kStXPlus:
        case FormId::kStMinusX:
        case FormId::kStY:
        case FormId::kStYPlus:
        case FormId::kStMinusY:
        case FormId::kStdY:
        case FormId::kStZ:
        case FormId::kStZPlus:
        case FormId::kStMinusZ:
        case FormId::kStdZ:
            return true;
        default:
            return false;
    }
}

// A candidate of what an address names, and whether the code shows it beyond
// doubt.
struct Candidate {
    Named names;
    std::uint32_t base, offset;
    bool strong;
};

class Resolver {
public:
    Resolver(const FirmwareFindings& found, const Labels& labels, const OperandRules& rules)
        : found_(found),
          lines_(found.lines),
          labels_(labels),
          rules_(rules),
          sramStart_(rules.part->sramStart),
          sramEnd_(rules.part->sramStart + rules.part->sramBytes) {}

    AddressOperands Resolve() {
        CollectDirectAccesses();
        variablesEnd_ = std::max(variablesEnd_, startupBound_);
        for (const AddressLoad& load : found_.addressLoads) ResolveLoad(load);
        MergeVariables();
        for (const Access& access : accesses_)
            Add(access.line, AddressByte::kWhole, false, access.address);
        for (const PendingLoad& load : loads_) {
            if (load.variable) {
                Add(load.low, AddressByte::kLow, load.negated, load.value);
                Add(load.high, AddressByte::kHigh, load.negated, load.value);
            }
        }
        std::sort(result_.operands.begin(), result_.operands.end(),
                  [](const AddressOperand& a, const AddressOperand& b) { return a.line < b.line; });
        std::sort(result_.labels.begin(), result_.labels.end());
        result_.labels.erase(std::unique(result_.labels.begin(), result_.labels.end()),
                             result_.labels.end());
        return std::move(result_);
    }

private:
    struct Access {
        std::uint32_t line;
        std::uint16_t address;
    };
    struct PendingLoad {
        std::uint32_t low, high;
        std::uint16_t value;
        bool negated, variable;
    };

    bool InSram(std::uint32_t a) const { return a >= sramStart_ && a < sramEnd_; }
    bool Code(std::size_t i) const { return found_.roles[i] == LineRole::kCode; }

    // The line that begins at word `word`, if one does.
    std::optional<std::size_t> LineAt(std::uint32_t word) const {
        const std::size_t at = FirstLineFrom(lines_, word);
        if (at == lines_.size() || static_cast<std::uint32_t>(lines_[at].address) != word ||
            IsGap(lines_[at]))
            return std::nullopt;
        return at;
    }

    // lds and sts of SRAM; neighbours that move through consecutive bytes with
    // consecutive registers, from an even one on, access one variable of as
    // many bytes, unless the bytes are more often accessed one by one (two
    // byte variables stored from a pair of registers). The same walk finds the
    // start-up code's bound.
    void CollectDirectAccesses() {
        struct Run {
            std::uint32_t start, end, accesses;
        };
        std::vector<Run> runs;
        std::vector<std::uint16_t> alone;  // the addresses of the accesses in no run
        const Access* previous = nullptr;
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            const Line& line = lines_[i];
            switch (line.form) {
                case FormId::kLds:
                case FormId::kSts:
                case FormId::kLdsReduced:
                case FormId::kStsReduced:
                    break;
                case FormId::kCpi:
                    NoteStartupBound(i);
                    continue;
                default:
                    continue;
            }
            if (!Code(i) || !InSram(line.operands.data)) continue;
            const Access access{static_cast<std::uint32_t>(i), line.operands.data};
            accesses_.push_back(access);
            previous = accesses_.size() > 1 ? &accesses_[accesses_.size() - 2] : nullptr;
            const bool continues = previous && previous->line + 1 == i &&
                                   lines_[previous->line].form == line.form &&
                                   Step(*previous, access) != 0 &&
                                   (runs.back().accesses > 1 || EvenBelow(*previous, access));
            if (continues) {
                Run& run = runs.back();
                run.start = std::min<std::uint32_t>(run.start, access.address);
                run.end = std::max<std::uint32_t>(run.end, access.address + 1u);
                ++run.accesses;
            } else {
                runs.push_back({access.address, access.address + 1u, 1});
            }
        }
        for (const Run& run : runs)
            if (run.accesses == 1) alone.push_back(static_cast<std::uint16_t>(run.start));
        std::sort(alone.begin(), alone.end());
        for (const Run& run : runs) {
            const auto lone =
                static_cast<std::uint32_t>(std::lower_bound(alone.begin(), alone.end(), run.end) -
                                           std::lower_bound(alone.begin(), alone.end(), run.start));
            if (run.accesses == 1 || lone > run.accesses) {
                for (std::uint32_t a = run.start; a < run.end; ++a) AddExtent(a, a + 1);
            } else {
                AddExtent(run.start, run.end);
            }
        }
    }
    // +1 or -1 when `b` goes on from `a` by one byte and one register, else 0.
    int Step(const Access& a, const Access& b) const {
        const int bytes = b.address - a.address;
        const int registers = lines_[b.line].operands.d - lines_[a.line].operands.d;
        return (bytes == 1 || bytes == -1) && bytes == registers ? bytes : 0;
    }
    // Whether the lower of the two bytes is in an even register: avr-gcc keeps
    // a value of two or four bytes in registers from an even one on.
    bool EvenBelow(const Access& a, const Access& b) const {
        const Access& low = a.address < b.address ? a : b;
        return lines_[low.line].operands.d % 2 == 0;
    }
    void AddExtent(std::uint32_t from, std::uint32_t to) {
        extents_.push_back(
            {static_cast<std::uint16_t>(from), static_cast<std::uint16_t>(to - from)});
        variablesEnd_ = std::max(variablesEnd_, to);
    }

    // Where the start-up code stops clearing .bss and copying .data: the bound
    // of its loops (cpi r26, lo8(end); cpc r27, rN, rN loaded just before), if
    // the cpi at line `i` begins one. The variables lie below it.
    void NoteStartupBound(std::size_t i) {
        if (i + 1 >= lines_.size()) return;
        const Line& cpi = lines_[i];
        const Line& cpc = lines_[i + 1];
        if (cpi.operands.d != 26 || cpc.form != FormId::kCpc || cpc.operands.d != 27 || !Code(i))
            return;
        for (std::size_t j = i; j-- > 0 && j + 12 > i;) {
            const Line& ldi = lines_[j];
            if (ldi.form == FormId::kLdi && ldi.operands.d == cpc.operands.r) {
                const std::uint32_t end = ldi.operands.k << 8 | cpi.operands.k;
                if (InSram(end) || end == sramEnd_) startupBound_ = std::max(startupBound_, end);
                break;
            }
        }
    }

    // What the code does with the pair whose low register is `low` after line
    // `after`: its copies (movw) followed through unconditional jumps, and
    // into the routine that a call hands it to.
    Use UseAfter(std::size_t after, unsigned low) const {
        std::uint32_t pairs = 1u << low;  // the low registers of the pairs that hold it
        bool called = false;
        std::size_t i = after + 1;
        for (int steps = 0; steps < 32 && i < lines_.size() && Code(i); ++steps) {
            const Line& line = lines_[i];
            const Flow flow = line.flow;
            const bool inZ = (pairs >> 30 & 1) != 0;
            if (inZ && Lpm(line)) return Use::kFlash;
            // elpm reads at RAMPZ:Z: Z alone does not tell where.
            if (inZ && Elpm(line)) return Use::kUnknown;
            if (inZ && (flow == Flow::kIndirectCall || flow == Flow::kIndirectJump))
                return Use::kCode;
            if (const unsigned p = DataPointerOf(line); p != 0 && (pairs >> p & 1))
                return Use::kDataSpace;
            const auto holds = [&](unsigned r) { return r >= 16 && (pairs >> (r & ~1u) & 1); };
            if (line.form == FormId::kMovw) {
                if (pairs >> line.operands.r & 1) {
                    pairs |= 1u << line.operands.d;
                } else {
                    pairs &= ~(1u << line.operands.d);
                    if (pairs == 0) return Use::kOther;  // written over
                }
            } else if (holds(line.operands.d) || holds(line.operands.r)) {
                if (StoresRegister(line.form) && holds(line.operands.d)) return Use::kPassed;
                pairs &= ~(1u << (line.operands.d & ~1u));  // taken as a number, or written over
                if (holds(line.operands.r)) pairs &= ~(1u << (line.operands.r & ~1u));
                if (pairs == 0) return Use::kOther;
            }
            if (flow == Flow::kCall) {
                // Into the routine the call hands it to, once.
                const auto routine = called || line.target < 0
                                         ? std::nullopt
                                         : LineAt(static_cast<std::uint32_t>(line.target));
                if (!routine) return Use::kPassed;
                called = true;
                i = *routine;
                continue;
            }
            if (flow == Flow::kJump && line.form == FormId::kRjmp) {
                const auto next = LineAt(static_cast<std::uint32_t>(line.target));
                if (!next) return Use::kUnknown;
                i = *next;
                continue;
            }
            if (flow != Flow::kNext && flow != Flow::kBranch && flow != Flow::kSkip)
                return called ? Use::kPassed : Use::kUnknown;
            ++i;
        }
        return called ? Use::kPassed : Use::kUnknown;
    }

    bool Read(std::uint32_t word) const {
        return std::binary_search(found_.reads.begin(), found_.reads.end(), word);
    }
    // Where a string or a table plainly begins: at the start of a run of data,
    // or text after text that ended.
    bool BeginsData(std::uint32_t byte, std::size_t line) const {
        if (byte % 2 == 0 && (line == 0 || found_.roles[line - 1] != LineRole::kData)) return true;
        const AddressSet& text = *rules_.text;
        return text.test(byte) && byte > 0 && (!text.test(byte - 1) || rules_.image[byte - 1] == 0);
    }

    // Whether byte address `byte` lands on a line of data or a table.
    bool LandsOnData(std::uint32_t byte) const {
        if (byte / 2 >= rules_.listed) return false;
        const auto line = LineAt(byte / 2);
        return line && found_.roles[*line] != LineRole::kCode;
    }
    // The data row that byte address `byte` lands on.
    std::optional<Candidate> DataRow(std::uint32_t byte, Use use) const {
        const std::uint32_t word = byte / 2;
        if (word >= rules_.listed) return std::nullopt;
        const auto line = LineAt(word);
        if (!line) return std::nullopt;
        // Read there by the code, or by the routine the address goes to.
        const bool read = Read(word) || use == Use::kFlash;
        // A table of code addresses is data to the lpm that reads it.
        const LineRole role = found_.roles[*line];
        if (role != LineRole::kData && !(role == LineRole::kCodeAddress && read))
            return std::nullopt;
        // Above 64 KiB the pair holds only the low bits of the address.
        if (!read && (rules_.part->flashWords > 0x8000 || !BeginsData(byte, *line)))
            return std::nullopt;
        return Candidate{Named::kDataRow, word, byte % 2, read};
    }
    // The routine, or table of code addresses, that begins at word `word`.
    std::optional<Candidate> CodeAt(std::uint32_t word) const {
        if (word >= rules_.listed) return std::nullopt;
        const auto line = LineAt(word);
        if (!line) return std::nullopt;
        if (found_.roles[*line] == LineRole::kCodeAddress &&
            (*line == 0 || found_.roles[*line - 1] != LineRole::kCodeAddress))
            return Candidate{Named::kCode, word, 0, true};
        if (found_.roles[*line] != LineRole::kCode || !labels_.Called(word)) return std::nullopt;
        // The flow takes any loaded word address of code for a routine called
        // through a pointer: no proof of its own.
        return Candidate{Named::kCode, word, 0, false};
    }
    std::optional<Candidate> VariableAt(std::uint32_t address, Use use) const {
        if (!InSram(address)) return std::nullopt;
        const bool known = std::any_of(extents_.begin(), extents_.end(), [&](const Variable& v) {
            return address >= v.address && address < v.address + v.bytes;
        });
        if (!known && use != Use::kDataSpace && address >= variablesEnd_) return std::nullopt;
        return Candidate{Named::kVariable, address, 0, known || use == Use::kDataSpace};
    }

    void ResolveLoad(const AddressLoad& load) {
        const Line& lowLine = lines_[load.low];
        const Line& highLine = lines_[load.high];
        if (!Code(load.low) || !Code(load.high)) return;
        // Most loads are numbers that land on nothing: no need to follow them.
        const std::optional<Candidate> codeThere = CodeAt(load.value);
        if (!InSram(load.value) && !LandsOnData(load.value) && !codeThere) return;
        const Use use = UseAfter(std::max(load.low, load.high), lowLine.operands.d);
        if (use == Use::kOther) return;
        std::optional<Candidate> data, code, variable;
        if (use == Use::kUnknown || use == Use::kPassed || use == Use::kFlash)
            data = DataRow(load.value, use);
        if (use == Use::kUnknown || use == Use::kPassed || use == Use::kCode) code = codeThere;
        if (use != Use::kFlash && use != Use::kCode) variable = VariableAt(load.value, use);
        // Evidence decides between candidates; without any, only one may stand.
        const std::optional<Candidate>* all[] = {&data, &code, &variable};
        const Candidate* chosen = nullptr;
        int strong = 0, any = 0;
        for (const auto* c : all) {
            if (!c->has_value()) continue;
            ++any;
            if ((*c)->strong) {
                ++strong;
                chosen = &**c;
            }
        }
        if (strong == 0 && any == 1) {
            for (const auto* c : all)
                if (c->has_value()) chosen = &**c;
        } else if (strong != 1) {
            return;
        }
        if (!Holds(lowLine, *chosen, load.negated, false) ||
            !Holds(highLine, *chosen, load.negated, true))
            return;
        if (chosen->names == Named::kVariable) {
            loads_.push_back({load.low, load.high, load.value, load.negated, true});
            return;
        }
        result_.labels.push_back(chosen->base);
        for (const auto& [line, byte] :
             {std::pair{load.low, AddressByte::kLow}, std::pair{load.high, AddressByte::kHigh}})
            result_.operands.push_back(
                {line, chosen->names, byte, load.negated, chosen->base, chosen->offset});
    }

    // Whether the immediate of `line` is the byte the operand would write.
    static bool Holds(const Line& line, const Candidate& c, bool negated, bool high) {
        std::uint32_t value =
            c.names == Named::kDataRow ? 2 * c.base + c.offset : c.base + c.offset;
        if (negated) value = 0u - value;
        return line.operands.k == ((high ? value >> 8 : value) & 0xFF);
    }

    // The variables: the extents the accesses show, overlapping ones one, and
    // a byte of its own for each loaded address outside them.
    void MergeVariables() {
        for (const PendingLoad& load : loads_) extents_.push_back({load.value, 1});
        std::sort(extents_.begin(), extents_.end(), [](const Variable& a, const Variable& b) {
            return a.address < b.address || (a.address == b.address && a.bytes > b.bytes);
        });
        for (const Variable& v : extents_) {
            std::vector<Variable>& merged = result_.variables;
            const auto end = [](const Variable& m) { return std::uint32_t{m.address} + m.bytes; };
            if (!merged.empty() && v.address < end(merged.back())) {
                const std::uint32_t last = std::max(end(merged.back()), end(v));
                merged.back().bytes = static_cast<std::uint16_t>(last - merged.back().address);
            } else {
                merged.push_back(v);
            }
        }
    }
    void Add(std::uint32_t line, AddressByte byte, bool negated, std::uint16_t address) {
        const std::vector<Variable>& vars = result_.variables;
        auto at =
            std::upper_bound(vars.begin(), vars.end(), address,
                             [](std::uint16_t a, const Variable& v) { return a < v.address; });
        if (at == vars.begin()) return;
        --at;
        result_.operands.push_back({line, Named::kVariable, byte, negated, at->address,
                                    static_cast<std::uint32_t>(address - at->address)});
    }

    const FirmwareFindings& found_;
    std::span<const Line> lines_;
    const Labels& labels_;
    const OperandRules& rules_;
    std::uint32_t sramStart_, sramEnd_;
    std::uint32_t variablesEnd_ = 0;
    std::uint32_t startupBound_ = 0;
    std::vector<Access> accesses_;
    std::vector<Variable> extents_;
    std::vector<PendingLoad> loads_;
    AddressOperands result_;
};

}  // namespace

AddressOperands ResolveAddressOperands(const FirmwareFindings& found, const Labels& labels,
                                       const OperandRules& rules) {
    return Resolver(found, labels, rules).Resolve();
}

char* WriteVariableName(char* out, std::uint32_t address) {
    std::memcpy(out, "ram", 3);
    return WriteHexOfWidth<4>(out + 3, address);
}

char* WriteAddressOperand(char* out, const AddressOperand& operand, const ListingNaming& naming,
                          const Syntax& syntax) {
    const bool code = operand.names == Named::kCode;
    if (operand.byte != AddressByte::kWhole) {
        const bool high = operand.byte == AddressByte::kHigh;
        out = Append(out, code ? (high ? syntax.codeHighByte : syntax.codeLowByte)
                               : (high ? syntax.highByte : syntax.lowByte));
    }
    if (operand.negated) out = Append(out, "-(");
    if (operand.names == Named::kVariable) {
        out = WriteVariableName(out, operand.base);
    } else {
        if (!code) out = Append(out, syntax.labelBytes);
        out = naming.WriteLabel(out, static_cast<std::int32_t>(operand.base));
    }
    if (operand.offset != 0) {
        *out++ = '+';
        out = format_detail::WriteDecimal(out, static_cast<int>(operand.offset));
    }
    if (operand.negated) *out++ = ')';
    if (operand.byte != AddressByte::kWhole) *out++ = ')';
    return out;
}
