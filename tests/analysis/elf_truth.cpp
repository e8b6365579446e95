/*
 * Builds a reference picture of a flash image from its ELF and HEX files: functions, objects,
 * tables, and the addresses that data and code hold. AddElfTruth drives it and appends to the
 * caller's FlashTruth. Symbols are taken in first, because NotCode and the function starts decide
 * how the disassembly is cut into stretches. Within a stretch, the halves of an address are paired
 * by searching a few instructions each way, so the loaded addresses are a heuristic result.
 */
#include "elf_truth.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "support/avr_gcc.h"
#include "support/hex_file.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/tools.h"

namespace test_support {

bool FlashTruth::NotCode(unsigned byte) const {
    for (const auto* spans : {&initialValues, &tables}) {
        for (const Span& s : *spans)
            if (s.Holds(byte)) return true;
    }
    for (const Object& o : objects)
        if (o.start <= byte && byte < o.start + o.bytes.size()) return true;
    return false;
}

// "    16: 000000d2     8 FUNC    LOCAL  DEFAULT    1 a", as avr-readelf -s -W writes it.
std::vector<ElfSymbol> ElfSymbols(const std::string& file) {
    std::vector<ElfSymbol> symbols;
    std::istringstream lines(RunProgram({FindTool("avr-readelf"), "-s", "-W", file}).out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string number, value, size, type, bind, visibility, index, name;
        fields >> number >> value >> size >> type >> bind >> visibility >> index >> name;
        char* end = nullptr;
        const unsigned long address = std::strtoul(value.c_str(), &end, 16);
        // The name is read last, so a non-empty one means that number can't be empty when back()
        // is called. The column heading ends its first field in a colon too, but its second is no
        // hex number.
        if (name.empty() || number.back() != ':' || value.empty() || *end != '\0') continue;
        symbols.push_back({static_cast<unsigned>(address),
                           static_cast<unsigned>(std::strtoul(size.c_str(), nullptr, 0)), type,
                           name});
    }
    return symbols;
}

namespace {

// avr-libc's _VECTORS_SIZE for the MCU, as the compiler works it out.
unsigned VectorsSize(const std::string& mcu) {
    // Compiles an array of that many bytes and reads its size back from the symbol table. Without
    // the symbol the result is 0, which makes an empty span.
    TempDir dir;
    const std::string source =
        dir.Write("vectors.c", "#include <avr/io.h>\nchar vectors[_VECTORS_SIZE] = {1};\n");
    const std::string object = dir.Path("vectors.o");
    RunProgram({FindTool("avr-gcc"), "-mmcu=" + mcu, "-c", source, "-o", object});
    for (const ElfSymbol& s : ElfSymbols(object))
        if (s.name == "vectors") return s.size;
    return 0;
}

unsigned WordAt(const ByteMap& flash, unsigned byte) {
    const auto at = [&](unsigned b) {
        const auto found = flash.find(b);
        return found == flash.end() ? 0u : unsigned{found->second};
    };
    // Low byte first: bytes 34 12 give 0x1234. A byte that the image lacks counts as 0.
    return at(byte) | at(byte + 1) << 8;
}

void StoredAddresses(const ByteMap& flash, Span span, const std::string& why, FlashTruth& truth) {
    char where[16];
    // Testing b + 1 leaves out an odd last byte, and an empty span yields nothing.
    for (unsigned b = span.start; b + 1 < span.end; b += 2) {
        std::snprintf(where, sizeof where, " at %04X", b / 2);
        // The stored word is the key and the slot's own word address goes in the text. emplace
        // keeps an earlier entry for the same word.
        truth.references.emplace(WordAt(flash, b), why + where);
    }
}

// The pointer leads into the map of instructions, which must outlive the stretches.
struct Shown {
    unsigned word;
    const ShownInstruction* instruction;
};

// Stretches of instructions without data, a function's start or a gap inside.
std::vector<std::vector<Shown>> CodeStretches(const std::map<unsigned, ShownInstruction>& shown,
                                              const FlashTruth& truth) {
    std::set<unsigned> starts;
    for (const FlashTruth::Function& f : truth.functions) starts.insert(f.start / 2);
    std::vector<std::vector<Shown>> stretches(1);
    unsigned next = 0;
    for (const auto& [word, instruction] : shown) {
        // Skipping data leaves `next` behind, so the code after it opens a new stretch.
        if (truth.NotCode(2 * word)) continue;
        if (word != next || starts.count(word)) stretches.emplace_back();
        stretches.back().push_back({word, &instruction});
        next = word + instruction.words;
    }
    return stretches;
}

// "r24, 0xE4" of ldi, subi and sbci; "0x3b, r26" of out.
bool RegisterAndValue(const ShownInstruction& i, const char* mnemonic, unsigned& r, unsigned& k) {
    if (i.mnemonic != mnemonic) return false;
    // For out, k is the port and r the source register; the operands come in the opposite order to
    // the immediate forms.
    if (i.mnemonic == "out") return std::sscanf(i.operands.c_str(), "0x%x, r%u", &k, &r) == 2;
    return std::sscanf(i.operands.c_str(), "r%u, 0x%x", &r, &k) == 2;
}

constexpr int kReach = 6;  // instructions between the halves of an address

// The value the mnemonic puts into the register nearest to instruction `at`, or -1.
long Nearest(const std::vector<Shown>& code, int at, const char* mnemonic, unsigned reg) {
    for (int distance = 1; distance <= kReach; ++distance) {
        // At equal distance the earlier instruction wins.
        for (const int j : {at - distance, at + distance}) {
            unsigned r = 0, k = 0;
            if (j >= 0 && j < static_cast<int>(code.size()) &&
                RegisterAndValue(*code[j].instruction, mnemonic, r, k) && r == reg)
                return k;
        }
    }
    // No immediate is negative, so -1 stays distinct from a loaded 0.
    return -1;
}

// The bits above 16 of a far address: a third ldi after the pair's registers
// (pgm_get_far_address), or an ldi of the register written to RAMPZ.
unsigned FarByte(const std::vector<Shown>& code, int at, unsigned low) {
    // For the pair r24 and r25 this is r26; with 0x01 in it, the low half 0x0098 becomes 0x10098.
    const long third = Nearest(code, at, "ldi", low + 2);
    if (third >= 0) return static_cast<unsigned>(third);
    const int count = static_cast<int>(code.size());
    for (int j = std::max(0, at - kReach); j <= at + kReach && j < count; ++j) {
        unsigned r = 0, port = 0;
        if (!RegisterAndValue(*code[j].instruction, "out", r, port) || port != 0x3B) continue;
        // The search is centred on the address load, not on the out.
        const long rampz = Nearest(code, at, "ldi", r);
        if (rampz >= 0) return static_cast<unsigned>(rampz);
    }
    return 0;
}

// Addresses loaded by ldi of rN and rN+1 (N even), or added as a negated base by
// subi and sbci: word addresses of code for the ldi pairs, flash addresses read.
void AddressLoads(const std::vector<Shown>& code, const Part& part, FlashTruth& truth) {
    for (int i = 0; i < static_cast<int>(code.size()); ++i) {
        for (const auto& [first, second] : {std::pair{"ldi", "ldi"}, std::pair{"subi", "sbci"}}) {
            unsigned low = 0, lo = 0;
            // The low half must be in an even register; the high half may stand before or after
            // it.
            if (!RegisterAndValue(*code[i].instruction, first, low, lo) || low % 2) continue;
            const long hi = Nearest(code, i, second, low + 1);
            if (hi < 0) continue;
            unsigned value = lo | static_cast<unsigned>(hi) << 8;
            if (first[0] == 's') {
                // Subtracting the negated base adds the base: for 0x0100 the immediates are 0x00
                // and 0xFF, and 0x10000 - 0xFF00 gives 0x0100 again. The mask turns 0x10000 into
                // 0.
                value = (0x10000 - value) & 0xFFFF;
            } else {
                char why[32];
                std::snprintf(why, sizeof why, "ldi pair at %04X", code[i].word);
                truth.references.emplace(value, why);
            }
            unsigned byte = value | FarByte(code, i, low) << 16;
            // Where flash is also mapped into data space, an address in that window is turned back
            // into a flash address. If flashInData were 0x8000 and flashInDataFrom 0, 0x8123 would
            // become 0x0123. A zero flashInData means no window.
            if (part.flashInData && byte >= part.flashInData &&
                byte < part.flashInData + part.flashInDataBytes)
                byte = byte - part.flashInData + part.flashInDataFrom;
            truth.reads.insert(byte);
        }
    }
}

void JumpsCallsAndLoads(const std::string& elf, const Part& part, FlashTruth& truth) {
    const std::map<unsigned, ShownInstruction> shown = ObjdumpInstructions(elf);
    for (const std::vector<Shown>& code : CodeStretches(shown, truth)) {
        for (const Shown& s : code) {
            // A negative destination marks an instruction that refers to no word.
            if (s.instruction->destination < 0) continue;
            char where[16];
            std::snprintf(where, sizeof where, " at %04X", s.word);
            truth.references.emplace(static_cast<unsigned>(s.instruction->destination),
                                     s.instruction->mnemonic + where);
        }
        AddressLoads(code, part, truth);
    }
}

}  // namespace

void AddElfTruth(const std::string& elf, const std::string& flashHex, const std::string& mcu,
                 const Part& part, FlashTruth& truth) {
    const ByteMap flash = ReadHex(ReadFile(flashHex)).bytes;
    const std::vector<ElfSymbol> symbols = ElfSymbols(elf);
    std::map<std::string, unsigned> named;
    for (const ElfSymbol& s : symbols) named[s.name] = s.address;
    // Indexing the map gives 0 for a symbol the file lacks, so a missing pair becomes an empty
    // span that holds nothing.
    const Span load = {named["__data_load_start"], named["__data_load_end"]};
    truth.initialValues.push_back(load);
    const Span ctors = {named["__ctors_start"], named["__ctors_end"]};
    const Span dtors = {named["__dtors_start"], named["__dtors_end"]};
    truth.tables.insert(truth.tables.end(), {ctors, dtors});
    // Asked with count before any indexing by this name, since indexing would create the entry and
    // make the test true.
    if (named.count("__vectors"))
        truth.vectors.push_back({named["__vectors"], named["__vectors"] + VectorsSize(mcu)});
    for (const ElfSymbol& s : symbols) {
        // Addresses from 0x800000 up stand for data space in AVR ELF files. Symbols of size 0
        // cover no bytes and are passed over.
        if (s.type == "FUNC" && s.address < 0x800000 && s.size)
            truth.functions.push_back({s.name, s.address, s.size});
        // An object in SRAM with an initial value stands in flash as that value.
        const bool inSram = s.address >= 0x800000;
        // With load.start 0x0200 and __data_start 0x800100, an object at 0x800104 has its initial
        // value at 0x0204. One without an initial value lands outside the load span and is dropped
        // below.
        const unsigned start = inSram ? load.start + s.address - named["__data_start"] : s.address;
        if (s.type != "OBJECT" || !s.size || (inSram && !load.Holds(start))) continue;
        FlashTruth::Object object = {s.name, start, {}};
        for (unsigned b = start; b < start + s.size; ++b) {
            const auto found = flash.find(b);
            // Bytes missing from the image count as erased flash. One is pushed for each byte of
            // the size, as NotCode takes the object's extent from the vector's length.
            object.bytes.push_back(found == flash.end() ? 0xFF : found->second);
        }
        truth.objects.push_back(object);
        if (inSram) StoredAddresses(flash, {start, start + s.size}, s.name + " in .data", truth);
    }
    // The first reference to a word is kept, so words stored in data and tables take precedence
    // over jumps, calls and ldi pairs.
    StoredAddresses(flash, ctors, "the constructor table", truth);
    StoredAddresses(flash, dtors, "the destructor table", truth);
    // Must come last: it relies on the functions, objects and tables gathered above to tell code
    // from data.
    JumpsCallsAndLoads(elf, part, truth);
}

}  // namespace test_support
