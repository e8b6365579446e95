#include "readable.h"

#include <algorithm>

#include "code_starts.h"
#include "data_runs.h"
#include "flow.h"
#include "registry.h"

namespace {

// The data addresses of the lds and sts lines that list as code, ascending.
std::vector<std::uint16_t> DataAddresses(const std::vector<Line>& lines,
                                         const std::vector<LineRole>& roles) {
    std::vector<std::uint16_t> addresses;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (roles[i] == LineRole::kCode && FactsOf(lines[i].form).kind == FormKind::kDirect)
            addresses.push_back(lines[i].operands.data);
    }
    std::sort(addresses.begin(), addresses.end());
    addresses.erase(std::unique(addresses.begin(), addresses.end()), addresses.end());
    return addresses;
}

// The symbols have the last word: a function is code from its first word to
// its last, an object in flash data (the words of a table of code addresses
// stay what the flow found them). Erased stretches stay gaps.
void FollowSymbols(const FlashSymbols& symbols, const std::vector<Line>& lines,
                   std::vector<LineRole>& roles) {
    const auto apply = [&](const std::vector<WordRange>& ranges, auto change) {
        for (const WordRange& range : ranges) {
            std::size_t i = FirstLineFrom(lines, range.begin);
            for (; i < lines.size() && static_cast<std::uint32_t>(lines[i].address) < range.end;
                 ++i)
                change(lines[i], roles[i]);
        }
    };
    apply(symbols.functions, [](const Line& line, LineRole& role) {
        if (!IsGap(line)) role = LineRole::kCode;
    });
    apply(symbols.objects, [](const Line&, LineRole& role) {
        if (role == LineRole::kCode) role = LineRole::kData;
    });
}

}  // namespace

FirmwareFindings AnalyseFirmware(std::vector<Line> lines, DecodeRequest decode,
                                 const FirmwareShape& shape) {
    FirmwareFindings found;
    const CodeStarts code =
        FindCodeStarts({decode.bytes, shape.listed, shape.given, shape.vectorWords, shape.vectors,
                        shape.flashWords, shape.bootSections, shape.smallestBootBytes});
    found.vectorTables = code.tables;
    FlowInput in;
    in.image = decode.bytes;
    in.words = shape.listed;
    in.flashWords = shape.flashWords;
    in.vectorWords = shape.vectorWords;
    in.flashInData = shape.flashInData;
    in.flashInDataBytes = shape.flashInDataBytes;
    in.flashInDataFrom = shape.flashInDataFrom;
    in.tables = found.vectorTables;
    in.entries = code.blocks;
    for (const VectorTable& table : code.tables) {
        for (std::uint32_t v = 1; v < table.slots; ++v)
            in.entries.push_back(table.Slot(v, shape.vectorWords));
    }
    AddressSet knownData;
    if (shape.symbols) {
        for (const WordRange& f : shape.symbols->functions) in.entries.push_back(f.begin);
        if (!shape.symbols->objects.empty()) {
            knownData = AddressSet(shape.listed);
            for (const WordRange& o : shape.symbols->objects) knownData.set(o.begin, o.end);
            in.knownData = &knownData;
        }
    }
    in.lines = lines;
    FlowResult flow = FollowFlow(in);
    // Where the flow reached the second word of a two-word line, the data
    // before it swallowed an instruction: decode again with a line there.
    AddressSet starts = decode.starts ? *decode.starts : AddressSet(shape.listed + 1);
    for (int round = 0; round < 4 && !flow.misaligned.empty(); ++round) {
        for (const std::uint32_t a : flow.misaligned) starts.set(a);
        decode.starts = &starts;
        lines = DecodeImage(decode);
        in.lines = lines;
        flow = FollowFlow(in);
    }
    found.roles = std::move(flow.roles);
    if (shape.symbols) FollowSymbols(*shape.symbols, lines, found.roles);
    found.lines = std::move(lines);
    found.indirectCalls = std::move(flow.indirectCalls);
    found.addressLoads = std::move(flow.addressLoads);
    // The tables among what the code reads: the reads of data lines.
    std::size_t line = 0;
    for (const std::uint32_t a : flow.reads) {
        while (line + 1 < found.lines.size() &&
               static_cast<std::uint32_t>(found.lines[line + 1].address) <= a)
            ++line;
        if (line < found.roles.size() && found.roles[line] == LineRole::kData)
            found.reads.push_back(a);
    }
    if (shape.namesData) found.dataAddresses = DataAddresses(found.lines, found.roles);
    return found;
}
