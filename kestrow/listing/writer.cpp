// The printed listing: header, entries with their labels, separators and
// comments, the EEPROM data block, the other memories, footer.
#include "writer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "data_text.h"
#include "format_text.h"
#include "header.h"
#include "naming.h"
#include "output.h"
#include "registry.h"
#include "timing_text.h"

namespace {

// "\t\t; AAAA WWWW": the comment of a line of one word, the address four digits or more.
char* WriteWordComment(char* out, std::int32_t address, std::uint16_t word) {
    std::memcpy(out, "\t\t; ", 4);
    out = WriteHexOfWidth<4>(out + 4, static_cast<unsigned>(address));
    *out++ = ' ';
    return WriteHexOfWidth<4>(out, word);
}

// The name of fuse byte n as device programmers call it.
std::string FuseName(const Part& part, unsigned n) {
    if (n < part.fuseNames.size() && part.fuseNames[n]) return part.fuseNames[n];
    if (!part.Xmega() && !part.ReducedCore() && n < 3) return std::string(1, "lhe"[n]) + "fuse";
    if (part.ReducedCore() && n == 0) return "fuse";
    return "fuse" + std::to_string(n);
}

// The bytes given below `count`, each by its name.
void AppendNamedBytes(std::string& block, const SmallMemory& memory, std::size_t count,
                      const std::function<std::string(unsigned)>& name) {
    char value[] = "\t0x00\n";
    for (unsigned n = 0; n < std::min(memory.bytes.size(), count); ++n) {
        if (!(memory.given >> n & 1)) continue;
        WriteHexOfWidth<2>(value + 3, memory.bytes[n]);
        block += ";\t" + name(n) + value;
    }
}

class Writer {
public:
    Writer(std::FILE* file, const ListingInput& in)
        : in_(in),
          part_(*in.part),
          syntax_(*in.syntax),
          naming_(*in.labels, *in.part, in.syntax->addressUnit, in.readable),
          vectorSlots_(VectorSlots(in.vectorTables, *in.part)),
          // An operand is a label (a name from the symbols, as long as it may
          // be) in a few characters of its syntax's words and an offset.
          expression_(std::max<std::size_t>(in.labels->LongestName(), 16) + 64),
          out_(file) {
        if (in.cycles) timing_.emplace(*in.part);
    }

    void Write() {
        std::vector<const DataDefinition*> names;
        if (in_.readable) {
            for (const std::uint16_t a : in_.dataAddresses) {
                if (const DataDefinition* name = naming_.DataName(a)) names.push_back(name);
            }
        }
        WriteHeader(out_, part_, syntax_, names, in_.variables);
        // Called through a pointer, each loop stays a function of its own: the
        // compiler lays out the untimed one worse when both are merged into Write.
        // Without operands to name, no line asks for them; the plain listing's
        // loop asks nothing of references either.
        static constexpr bool (Writer::*loops[2][2][2])() = {
            {{&Writer::WriteEntries<false, false, false>,
              &Writer::WriteEntries<false, false, true>},
             {&Writer::WriteEntries<false, true, false>, &Writer::WriteEntries<false, true, true>}},
            {{&Writer::WriteEntries<true, false, false>, &Writer::WriteEntries<true, false, true>},
             {&Writer::WriteEntries<true, true, false>, &Writer::WriteEntries<true, true, true>}}};
        const auto writeEntries =
            loops[in_.cycles][!in_.operands.empty()][in_.references != nullptr];
        const bool afterReturn = (this->*writeEntries)();
        if (afterReturn && (in_.eeprom || OtherMemoriesGiven())) Separator();
        if (in_.eeprom) WriteDataBlock(*in_.eeprom);
        WriteOtherMemories();
        out_.Write("\n");
        out_.WriteLine(syntax_.footer);
    }

private:
    // The entries, and whether the last returns. A separator follows every ret
    // and reti and stands before every called routine; where both meet, one
    // does, and none right after the header's, which ends in one (in the
    // readable listing: the historic one writes what it always wrote). Timed:
    // each instruction also says its cycles and flags; Named: operands name
    // what they address; Referenced: each label what refers to it; all decided
    // once for the listing instead of on every line.
    template <bool Timed, bool Named, bool Referenced>
    bool WriteEntries() {
        bool afterReturn = false;
        bool first = in_.readable;
        for (const Entry& entry : in_.entries) {
            // The label in front of the entry: a called routine's is a "sub" label.
            std::uint8_t kind = entry.kind != EntryKind::kSkipped ? naming_.Kind(entry.address) : 0;
            if (!(kind & Labels::kLabelled)) kind = 0;
            const bool called = (kind & Labels::kCalled) != 0;
            char* at = out_.Room();
            if ((afterReturn || called) && !first) at = Append(at, separator);
            first = false;
            if (Referenced && kind) at = WriteReferences(at, in_.references->To(entry.address));
            prefix_ = kind;
            out_.Commit(WriteEntry<Timed, Named>(at, entry));
            afterReturn = entry.returns;
        }
        return afterReturn;
    }

    // The separator line and its line feed, written at once.
    static constexpr std::array<char, sizeof ruleLine> separatorLine = [] {
        std::array<char, sizeof ruleLine> line{};
        std::copy_n(ruleLine, sizeof ruleLine - 1, line.begin());
        line.back() = '\n';
        return line;
    }();
    static constexpr std::string_view separator{separatorLine.data(), separatorLine.size()};
    void Separator() { out_.Write(separator); }

    // The label definition of the entry being written, with its colon, or the
    // tab of an unlabelled line.
    char* WritePrefix(char* out, std::int32_t address) const {
        if (!prefix_) {
            *out = '\t';
            return out + 1;
        }
        out = naming_.WriteLabel(out, address, prefix_);
        *out = ':';
        return out + 1;
    }
    std::uint16_t Word(std::int32_t address) const {
        return ReadWord(in_.image + 2 * static_cast<std::size_t>(address));
    }

    // Each entry is written at `at`, in the room of a line, and returns its end.
    template <bool Timed, bool Named>
    char* WriteEntry(char* at, const Entry& entry) {
        switch (entry.kind) {
            case EntryKind::kInstruction:
                return WriteInstruction<Timed, Named>(at, entry);
            case EntryKind::kDataRow:
                return WriteDataRow(at, entry);
            case EntryKind::kCodeAddress:
                return WriteCodeAddress(at, entry);
            case EntryKind::kSkipped:
                return WriteSkipped(at, entry);
            case EntryKind::kDataWord:
                return WriteDataWord(at, entry);
        }
        return at;
    }

    template <bool Timed, bool Named>
    char* WriteInstruction(char* at, const Entry& entry) {
        const Line& line = in_.lines[entry.line];
        at = WritePrefix(at, entry.address);
        naming_.numeric = entry.numericTarget;
        if constexpr (Named) {
            at = RenderNamed(at, entry.line, line);
        } else {
            at = RenderLine(at, line, Word(line.address), Word(line.address + 1), *in_.context,
                            &naming_);
        }
        // Each line of the vector table says in its comment which vector it is.
        if (const char* vector = VectorName(entry.address)) {
            at = Append(Append(at - 1, "\t; "), vector);
            *at++ = '\n';
        }
        // Then what it costs; the catch-all's words are no instruction.
        if constexpr (Timed) {
            if (line.form != FormId::kUnknown) {
                at = timing_->Write(at - 1, line, Word(line.address + 1));
                *at++ = '\n';
            }
        }
        return at;
    }

    // The line with the operand that names what it addresses, if it has one.
    // The entries come in the order of their lines.
    char* RenderNamed(char* at, std::uint32_t index, const Line& line) {
        const std::span<const AddressOperand> operands = in_.operands;
        while (nextOperand_ < operands.size() && operands[nextOperand_].line < index)
            ++nextOperand_;
        const std::uint16_t w = Word(line.address), w2 = Word(line.address + 1);
        if (nextOperand_ == operands.size() || operands[nextOperand_].line != index)
            return RenderLine(at, line, w, w2, *in_.context, &naming_);
        char* expression = expression_.data();
        const char* end = WriteAddressOperand(expression, operands[nextOperand_], naming_, syntax_);
        return RenderLine(at, line, w, w2, *in_.context, &naming_,
                          std::string_view(expression, static_cast<std::size_t>(end - expression)));
    }

    // The name of the vector whose slot begins at `address`, in a table the
    // image really has; none for a reserved vector, which has no name. The
    // entries come in address order, so each asks only the next named slot.
    const char* VectorName(std::int32_t address) {
        // Most lines come before the next named slot, and all where there is none.
        if (address < nextSlotAddress_) [[likely]]
            return nullptr;
        while (nextSlot_ < vectorSlots_.size() && vectorSlots_[nextSlot_].address < address)
            ++nextSlot_;
        if (nextSlot_ == vectorSlots_.size()) {
            nextSlotAddress_ = std::numeric_limits<std::int32_t>::max();
            return nullptr;
        }
        nextSlotAddress_ = vectorSlots_[nextSlot_].address;
        return nextSlotAddress_ == address ? vectorSlots_[nextSlot_].name : nullptr;
    }
    struct VectorSlot {
        std::int32_t address;
        const char* name;  // null for a reserved vector
    };
    // Every slot of the tables, ascending; where two tables claim one, the
    // first; then only the named ones.
    static std::vector<VectorSlot> VectorSlots(std::span<const VectorTable> tables,
                                               const Part& part) {
        std::vector<VectorSlot> slots;
        for (const VectorTable& table : tables) {
            for (std::uint32_t n = 0; n < table.slots; ++n) {
                const char* name = n < part.vectors.size() ? part.vectors[n] : nullptr;
                slots.push_back({static_cast<std::int32_t>(table.Slot(n, part.vectorWords)),
                                 name && *name ? name : nullptr});
            }
        }
        std::stable_sort(slots.begin(), slots.end(), [](const VectorSlot& a, const VectorSlot& b) {
            return a.address < b.address;
        });
        slots.erase(std::unique(slots.begin(), slots.end(),
                                [](const VectorSlot& a, const VectorSlot& b) {
                                    return a.address == b.address;
                                }),
                    slots.end());
        std::erase_if(slots, [](const VectorSlot& s) { return s.name == nullptr; });
        return slots;
    }

    char* WriteDataRow(char* at, const Entry& entry) {
        at = WritePrefix(at, entry.address);
        *at++ = '\t';
        // The address comment goes on the row's first line.
        char comment[] = "\t\t; 00000";
        const char* commentEnd =
            WriteHexOfWidth<4>(comment + 4, static_cast<unsigned>(entry.address));
        at =
            WriteDataText(at, in_.image + 2 * entry.address, 2 * std::size_t{entry.words}, syntax_,
                          std::string_view(comment, static_cast<std::size_t>(commentEnd - comment)),
                          *in_.text, 2 * static_cast<std::size_t>(entry.address));
        *at++ = '\n';
        return at;
    }

    char* WriteCodeAddress(char* at, const Entry& entry) {
        at = WritePrefix(at, entry.address);
        *at++ = '\t';
        at = Append(Append(at, syntax_.words), "\t");
        at = Append(at, syntax_.codeAddressBefore);
        at = naming_.WriteLabel(at, entry.target);
        at = Append(at, syntax_.codeAddressAfter);
        at = WriteWordComment(at, entry.address, Word(entry.address));
        *at++ = '\n';
        return at;
    }

    char* WriteSkipped(char* at, const Entry& entry) {
        at = Append(at, "; ");
        at = Append(at, std::to_string(entry.words));
        at = Append(at, " words ");
        at = Append(at, entry.erased && entry.absent ? "erased or absent"
                        : entry.erased               ? "of erased flash"
                                                     : "the file does not give");
        at = Append(at, ", from word ");
        at = WriteHex(at, static_cast<unsigned>(entry.address), 4);
        at = Append(at, ", are left out\n");
        const auto next = static_cast<std::uint32_t>(entry.address) + entry.words;
        if (next < std::min(in_.wordCount, part_.flashWords)) {
            at = Append(at, "\t\t.org 0x");
            at = WriteHex(at, next * syntax_.addressUnit, 4);
            at = Append(Append(at, syntax_.orgFill), "\n");
        }
        return at;
    }

    char* WriteDataWord(char* at, const Entry& entry) {
        at = WritePrefix(at, entry.address);
        *at++ = '\t';
        at = Append(Append(at, syntax_.words), "\t0x");
        const std::uint16_t word = Word(entry.address);
        at = WriteWordComment(WriteHexOfWidth<4>(at, word), entry.address, word);
        *at++ = '\n';
        return at;
    }

    // Bytes beyond the device's flash, and the EEPROM records, as EEPROM data.
    void WriteDataBlock(const std::vector<std::uint8_t>& eeprom) {
        std::string block;
        AppendDataBytes(block, eeprom.data(), eeprom.size(), syntax_.bytes);
        out_.WriteLine(ruleLine);
        out_.WriteLine(syntax_.dataSection);
        out_.WriteLine("\t\t.org 0x0000");
        out_.WriteLine(ruleLine);
        out_.Write(block);
        out_.WriteLine(ruleLine);
    }

    std::uint32_t NamedFuses() const {
        const std::uint32_t given = in_.fuses ? in_.fuses->given : 0;
        return part_.fuseBytes < 32 ? given & ((1u << part_.fuseBytes) - 1) : given;
    }
    bool OtherMemoriesGiven() const {
        return NamedFuses() != 0 || (in_.lockBits && in_.lockBits->given != 0) ||
               (in_.signature && in_.signature->given != 0);
    }

    // The fuses, lock bits and signature the file gave, as comments.
    void WriteOtherMemories() {
        if (!OtherMemoriesGiven()) return;
        std::string block = std::string(ruleLine) +
                            "\n; Fuses, lock bits and signature as the file gives them; they are\n"
                            "; no part of the listing that assembles.\n";
        AppendNamedBytes(block, *in_.fuses, part_.fuseBytes,
                         [&](unsigned n) { return FuseName(part_, n); });
        AppendNamedBytes(block, *in_.lockBits, smallMemorySize, [](unsigned n) {
            return n == 0 ? std::string("lock") : "lock" + std::to_string(n);
        });
        // avr-libc writes the signature's bytes last first: 0x0F 0x95 0x1E for 1E 95 0F.
        const auto count = static_cast<unsigned>(in_.signature->bytes.size());
        AppendNamedBytes(block, *in_.signature, smallMemorySize,
                         [&](unsigned n) { return "signature" + std::to_string(count - 1 - n); });
        out_.Write(block);
        out_.WriteLine(ruleLine);
    }

    const ListingInput& in_;
    const Part& part_;
    const Syntax& syntax_;
    ListingNaming naming_;
    const std::vector<VectorSlot> vectorSlots_;  // the named slots of the vector tables
    std::size_t nextSlot_ = 0;                   // the first not behind the entry written
    std::int32_t nextSlotAddress_ = 0;           // its address, past every line once none is
    std::optional<TimingText> timing_;           // with --cycles
    std::vector<char> expression_;               // room for an operand that names its address
    Output out_;
    std::uint8_t prefix_ = 0;      // the kind of the label of the entry being written
    std::size_t nextOperand_ = 0;  // the first of in_.operands not yet written
};

}  // namespace

void WriteListing(std::FILE* file, const ListingInput& input) {
    Writer(file, input).Write();
}
