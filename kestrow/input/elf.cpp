/*
 * Turns the bytes of an ELF file into segments, symbols and a device name, and copies the segments
 * into the memories. Parse checks the header first, because the later steps take their table
 * positions from it, then reads sections, segments, symbols and the device note; the last two look
 * their data up in the section list. A failed check throws a Fault, which ParseElf turns into a
 * message, so a caller gets a complete ElfFile or none. StoreElf runs on that result and relies on
 * the segment ranges checked here.
 */
#include "elf.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

namespace {

constexpr std::uint16_t machineAvr = 83;
constexpr std::uint16_t typeExecutable = 2;
constexpr std::uint32_t segmentLoad = 1;
constexpr std::uint32_t sectionSymbols = 2, sectionStrings = 3, sectionNoBits = 8;
constexpr std::uint16_t indexUndefined = 0, indexAbsolute = 0xFFF1, indexCommon = 0xFFF2;
constexpr std::uint32_t flagWrite = 1, flagAlloc = 2, flagExecute = 4;
constexpr std::uint8_t symbolObject = 1, symbolFunction = 2, symbolSection = 3, symbolFile = 4;
constexpr std::uint8_t bindLocal = 0, bindWeak = 2;
// Tables with another entry size are refused, so field offsets such as h + 36 stay inside their
// entry.
constexpr std::size_t headerSize = 52, segmentEntrySize = 32, sectionEntrySize = 40,
                      symbolEntrySize = 16;
constexpr char deviceNoteName[] = ".note.gnu.avr.deviceinfo";

// A fault of the file: the reason, after a common opening.
struct Fault {
    std::string what;
};

// Text beyond 399 characters is cut, which bounds messages that quote names from the file. The
// values pass through C varargs, so each must match its specifier: strings go in as c_str(),
// 16-bit fields widened to unsigned.
std::string Format(const char* format, auto... values) {
    char text[400];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// Little-endian fields of the file, read only where the caller checked that they lie.
class Bytes {
public:
    explicit Bytes(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}

    std::size_t size() const { return bytes_.size(); }
    // Whether [offset, offset + count) lies in the file.
    bool Holds(std::uint64_t offset, std::uint64_t count) const {
        // Subtracting instead of adding keeps a huge offset or count from wrapping, and the first
        // test keeps the subtraction from going below zero. In a file of 100 bytes, offset 60 with
        // count 50 fails, as 50 > 40.
        return offset <= bytes_.size() && count <= bytes_.size() - offset;
    }
    std::uint16_t Half(std::size_t at) const { return bytes_[at] | bytes_[at + 1] << 8; }
    // The bytes 78 56 34 12 give 0x12345678. The upper half is widened before the shift so that it
    // moves as an unsigned value.
    std::uint32_t Word(std::size_t at) const {
        return std::uint32_t{Half(at)} | std::uint32_t{Half(at + 2)} << 16;
    }
    std::uint8_t Byte(std::size_t at) const { return bytes_[at]; }
    // The NUL-terminated text at `at` within [start, end), or nothing when it runs past end.
    std::optional<std::string_view> Text(std::size_t start, std::size_t end, std::size_t at) const {
        // `at` comes from the file and counts from `start`; the range itself must already lie in
        // the file. In a table of 10 bytes, 10 is refused, while 9 gives an empty text if the last
        // byte is NUL.
        if (at >= end - start) return std::nullopt;
        const auto* first = reinterpret_cast<const char*>(bytes_.data()) + start + at;
        const auto* last = reinterpret_cast<const char*>(bytes_.data()) + end;
        const auto* nul = std::find(first, last, '\0');
        if (nul == last) return std::nullopt;
        // The view points into the file's bytes, so a name that must outlive them has to be
        // copied.
        return std::string_view(first, static_cast<std::size_t>(nul - first));
    }

private:
    // A reference, not a copy: the vector must outlive this object and stay unchanged while it is
    // read.
    const std::vector<std::uint8_t>& bytes_;
};

struct Section {
    std::string name;
    // ReadSections fills these by position, so their order must match its initialiser.
    std::uint32_t type, flags, offset, size, link, entrySize;
    // A no-bits section such as .bss has a size but no bytes in the file, and type 0 marks an
    // unused header; the offsets of both mean nothing here.
    bool InFile() const { return type != sectionNoBits && type != 0 && size > 0; }
};

// The section headers, their names read from the section name table.
std::vector<Section> ReadSections(const Bytes& file) {
    const std::uint32_t at = file.Word(32);
    const std::uint16_t count = file.Half(48), entrySize = file.Half(46), names = file.Half(50);
    // Without sections there are no symbols and no device name, but the segments can still be
    // loaded.
    if (count == 0) return {};
    if (entrySize != sectionEntrySize)
        throw Fault{Format("its section headers are %u bytes each, not 40", unsigned{entrySize})};
    if (!file.Holds(at, std::uint64_t{count} * entrySize))
        throw Fault{"its section headers lie past the end of the file"};
    std::vector<Section> sections;
    for (std::size_t n = 0; n < count; ++n) {
        const std::size_t h = at + n * entrySize;
        Section s{"",
                  file.Word(h + 4),
                  file.Word(h + 8),
                  file.Word(h + 16),
                  file.Word(h + 20),
                  file.Word(h + 24),
                  file.Word(h + 36)};
        // The later reads of names, symbols and the device note rely on this check for their
        // ranges.
        if (s.InFile() && !file.Holds(s.offset, s.size))
            throw Fault{Format(
                "section %zu lies past the end of the file (bytes 0x%X to 0x%llX "
                "of %zu)",
                n, s.offset, static_cast<unsigned long long>(s.offset) + s.size - 1, file.size())};
        sections.push_back(s);
    }
    // Index 0 means that there is no name table, and the names stay empty. Names need a second
    // pass because the header of their table may come after those of the sections it names.
    if (names != 0) {
        if (names >= count || !sections[names].InFile())
            throw Fault{Format("its section name table (section %u) is missing", unsigned{names})};
        const Section& table = sections[names];
        for (std::size_t n = 0; n < count; ++n) {
            const std::uint32_t name = file.Word(at + n * entrySize);
            const auto text = file.Text(table.offset, table.offset + table.size, name);
            if (!text) throw Fault{Format("the name of section %zu lies outside its table", n)};
            sections[n].name = *text;
        }
    }
    // Sorted by where they lie in the file, each must end before the next begins.
    std::vector<std::size_t> order;
    // Indices are sorted, not the sections: symbols and links refer to a section by its position
    // in the header table.
    for (std::size_t n = 0; n < count; ++n)
        if (sections[n].InFile()) order.push_back(n);
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return sections[a].offset < sections[b].offset;
    });
    // Comparing neighbours is enough once they are sorted. A section at 0x100 of 0x40 bytes allows
    // the next at 0x140 but not at 0x13F; the sum is 64 bits wide so that it can't wrap.
    for (std::size_t i = 1; i < order.size(); ++i) {
        const Section &before = sections[order[i - 1]], &after = sections[order[i]];
        if (std::uint64_t{before.offset} + before.size > after.offset)
            throw Fault{Format("sections %zu (%s) and %zu (%s) overlap in the file", order[i - 1],
                               before.name.c_str(), order[i], after.name.c_str())};
    }
    return sections;
}

// The loadable segments that hold bytes in the file, none overlapping another
// at its load address.
std::vector<ElfSegment> ReadSegments(const Bytes& file) {
    const std::uint32_t at = file.Word(28);
    const std::uint16_t count = file.Half(44), entrySize = file.Half(42);
    if (count == 0) throw Fault{"it has no program headers: not a linked program"};
    if (entrySize != segmentEntrySize)
        throw Fault{Format("its program headers are %u bytes each, not 32", unsigned{entrySize})};
    if (!file.Holds(at, std::uint64_t{count} * entrySize))
        throw Fault{"its program headers lie past the end of the file"};
    std::vector<ElfSegment> segments;
    // Skipped headers shift the positions: if header 0 is skipped, segments[0] is segment 1 of the
    // file.
    std::vector<std::size_t> numbers;  // of each segment kept, for the messages
    for (std::size_t n = 0; n < count; ++n) {
        const std::size_t h = at + n * entrySize;
        // The address is the physical one at +12, not the virtual one at +8, which puts .data's
        // initial values in flash and not at their SRAM address. The size is the one in the file
        // at +16, so .bss adds nothing.
        const ElfSegment s{file.Word(h + 12), file.Word(h + 4), file.Word(h + 16)};
        // Skipped before the range checks, so that a header that loads nothing can't make the file
        // unusable.
        if (file.Word(h) != segmentLoad || s.size == 0) continue;
        if (!file.Holds(s.offset, s.size))
            throw Fault{Format(
                "segment %zu lies past the end of the file (bytes 0x%X to 0x%llX "
                "of %zu)",
                n, s.offset, static_cast<unsigned long long>(s.offset) + s.size - 1, file.size())};
        // The end may be exactly 0x100000000: 0x100 bytes at 0xFFFFFF00 still fit.
        if (std::uint64_t{s.address} + s.size > 0x100000000)
            throw Fault{Format("segment %zu runs past address 0xFFFFFFFF", n)};
        segments.push_back(s);
        numbers.push_back(n);
    }
    if (segments.empty()) throw Fault{"it has no loadable segment with bytes in the file"};
    // Sorting indices keeps `segments` and `numbers` in step for the messages below.
    std::vector<std::size_t> order(segments.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return segments[a].address < segments[b].address;
    });
    for (std::size_t i = 1; i < order.size(); ++i) {
        const ElfSegment &before = segments[order[i - 1]], &after = segments[order[i]];
        if (std::uint64_t{before.address} + before.size > after.address)
            throw Fault{Format("segments %zu and %zu overlap at address 0x%X",
                               numbers[order[i - 1]], numbers[order[i]], after.address)};
    }
    return segments;
}

// The place nm's letter gives a symbol of the section: by its flags, as nm decides.
SymbolPlace PlaceIn(const Section& section) {
    // The first match decides: an executable section is text even when it is writable, and a
    // no-bits section is bss before the other flags count. Flags 3 (write and alloc) give kData,
    // flags 2 give kReadOnly.
    if (section.flags & flagExecute) return SymbolPlace::kText;
    if (section.type == sectionNoBits) return SymbolPlace::kBss;
    if (!(section.flags & flagAlloc)) return SymbolPlace::kOther;
    return section.flags & flagWrite ? SymbolPlace::kData : SymbolPlace::kReadOnly;
}

Symbols ReadSymbols(const Bytes& file, const std::vector<Section>& sections) {
    const auto table = std::find_if(sections.begin(), sections.end(),
                                    [](const Section& s) { return s.type == sectionSymbols; });
    // A symbol table that isn't empty counts as InFile, so ReadSections has checked its range. A
    // file without one is accepted and has no symbols.
    if (table == sections.end() || table->size == 0) return {};
    if (table->entrySize != symbolEntrySize)
        throw Fault{Format("its symbols are %u bytes each, not 16", table->entrySize)};
    // The bound comes first because the other two tests index with the link. InFile ensures that
    // the range given to Text below was checked.
    if (table->link >= sections.size() || sections[table->link].type != sectionStrings ||
        !sections[table->link].InFile())
        throw Fault{"the string table of its symbols is missing"};
    const Section& strings = sections[table->link];
    Symbols symbols;
    // Entry 0 is the reserved null symbol. The division drops an incomplete last entry: 40 bytes
    // hold two entries, of which entry 1 is read.
    for (std::size_t n = 1; n < table->size / symbolEntrySize; ++n) {
        const std::size_t at = table->offset + n * symbolEntrySize;
        // The low four bits are the type, the high four the binding: 0x12 is a function (2) with
        // binding 1, which becomes kGlobal below, as does any binding but local and weak.
        const std::uint8_t info = file.Byte(at + 12), type = info & 0xF, bind = info >> 4;
        if (type == symbolSection || type == symbolFile) continue;
        const auto name = file.Text(strings.offset, strings.offset + strings.size, file.Word(at));
        if (!name) throw Fault{Format("the name of symbol %zu lies outside its table", n)};
        if (name->empty()) continue;
        Symbol s;
        s.name = *name;
        s.address = file.Word(at + 4);
        s.size = file.Word(at + 8);
        s.kind = type == symbolFunction ? SymbolKind::kFunction
                 : type == symbolObject ? SymbolKind::kObject
                                        : SymbolKind::kOther;
        s.binding = bind == bindLocal  ? SymbolBinding::kLocal
                    : bind == bindWeak ? SymbolBinding::kWeak
                                       : SymbolBinding::kGlobal;
        // These three are tested before the bound: 0 would pass as a section although it means
        // undefined, and the other two are markers, not positions in the section table.
        const std::uint16_t index = file.Half(at + 14);
        if (index == indexUndefined || index == indexAbsolute || index == indexCommon) {
            s.place = index == indexUndefined  ? SymbolPlace::kUndefined
                      : index == indexAbsolute ? SymbolPlace::kAbsolute
                                               : SymbolPlace::kCommon;
            s.section = SectionOf(s.place);
        } else if (index < sections.size()) {
            s.place = PlaceIn(sections[index]);
            s.section = sections[index].name;
        } else {
            throw Fault{Format("symbol %zu (%s) is in section %u, which the file lacks", n,
                               s.name.c_str(), unsigned{index})};
        }
        symbols.push_back(std::move(s));
    }
    return symbols;
}

// avr-libc's device note: name size, description size, type, "AVR\0"; then
// flash start and size, SRAM start and size, EEPROM start and size, the
// length of the table of string offsets (counting its own word), the offsets
// (the first names the part) and the strings they point into.
std::string ReadDevice(const Bytes& file, const std::vector<Section>& sections) {
    const auto note = std::find_if(sections.begin(), sections.end(),
                                   [](const Section& s) { return s.name == deviceNoteName; });
    // A missing note is no fault and gives an empty name; one that is present but malformed makes
    // the whole file unusable.
    if (note == sections.end()) return "";
    const Fault damaged{std::string("its device note (") + deviceNoteName + ") is damaged"};
    // 16 bytes are the sizes, the type and the name; 32 are the description up to the first string
    // offset. This covers the fixed reads below.
    if (!note->InFile() || note->size < 16 + 32) throw damaged;
    const std::size_t at = note->offset, end = at + note->size;
    const std::uint32_t nameSize = file.Word(at), descriptionSize = file.Word(at + 4);
    if (nameSize != 4 || file.Word(at + 12) != 0x00525641 /* "AVR\0" */) throw damaged;
    const std::size_t description = at + 16;
    // Bounded by the section, since the size is the note's own claim and the string search runs to
    // the end it gives.
    if (descriptionSize < 32 || descriptionSize > end - description) throw damaged;
    const std::size_t descriptionEnd = description + descriptionSize;
    const std::uint32_t tableLength = file.Word(description + 24);
    // The length counts its own word, so 8 is the least that holds one offset. The strings then
    // start at description + 32; a table that fills the description leaves no strings, and Text
    // refuses any offset.
    if (tableLength < 8 || tableLength > descriptionEnd - (description + 24)) throw damaged;
    const std::size_t strings = description + 24 + tableLength;
    const auto name = file.Text(strings, descriptionEnd, file.Word(description + 28));
    if (!name || name->empty()) throw damaged;
    return std::string(*name);
}

ElfFile Parse(std::vector<std::uint8_t> bytes) {
    const Bytes file(bytes);
    // The size test keeps memcmp inside a file of under four bytes. The literal is split because a
    // hex escape takes every hex digit after it, and the E would join 7F.
    if (!file.Holds(0, 4) || std::memcmp(bytes.data(),
                                         "\x7F"
                                         "ELF",
                                         4) != 0)
        throw Fault{"it does not begin with 0x7F 'E' 'L' 'F'"};
    if (!file.Holds(0, headerSize))
        throw Fault{Format("it ends at byte %zu, inside its 52-byte header", file.size())};
    // Class and byte order are settled before any wider field is read, as Half and Word assume
    // little-endian: the machine number 83 of a big-endian file would read as 0x5300.
    if (file.Byte(4) == 2) throw Fault{"it is a 64-bit ELF file; the AVR's are 32-bit"};
    if (file.Byte(4) != 1) throw Fault{Format("its class %u is unknown", unsigned{file.Byte(4)})};
    if (file.Byte(5) == 2) throw Fault{"it is big-endian; the AVR's are little-endian"};
    if (file.Byte(5) != 1)
        throw Fault{Format("its data encoding %u is unknown", unsigned{file.Byte(5)})};
    if (file.Half(18) != machineAvr)
        throw Fault{Format("it is for machine %u, not the AVR (83)", unsigned{file.Half(18)})};
    if (file.Half(16) != typeExecutable)
        throw Fault{Format("it is of type %u, not a linked program (2)", unsigned{file.Half(16)})};
    ElfFile elf;
    const std::vector<Section> sections = ReadSections(file);
    elf.segments = ReadSegments(file);
    elf.symbols = ReadSymbols(file, sections);
    elf.device = ReadDevice(file, sections);
    // Moved last, because `file` refers to this vector and the readers above read through it.
    elf.bytes = std::move(bytes);
    return elf;
}

}  // namespace

ElfParse ParseElf(std::vector<std::uint8_t> bytes) {
    try {
        return {Parse(std::move(bytes)), ""};
    } catch (const Fault& fault) {
        return {std::nullopt, "Not a usable 8-bit AVR ELF file: " + fault.what};
    }
}

std::optional<std::string> StoreElf(const ElfFile& file, MemoryImage& memory) {
    // Stops at the first segment that doesn't fit. Those before it stay stored, so after a fault
    // the memory is partly filled and not to be used as an image.
    for (const ElfSegment& s : file.segments) {
        if (const auto beyond = memory.Store(s.address, file.bytes.data() + s.offset, s.size))
            return Format("Address 0x%llX of the ELF file lies beyond the memories (%s)",
                          static_cast<unsigned long long>(*beyond), memory.Limits().c_str());
    }
    return std::nullopt;
}
