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
            in.entries.push_back(table.base + v * shape.vectorWords);
    }
    in.lines = lines;
    FlowResult flow = FollowFlow(in);
    // Where the flow reached the second word of a two-word line, the data
    // before it swallowed an instruction: decode again with a line there.
    AddressSet starts(shape.listed + 1);
    for (int round = 0; round < 4 && !flow.misaligned.empty(); ++round) {
        for (const std::uint32_t a : flow.misaligned) starts.set(a);
        decode.starts = &starts;
        lines = DecodeImage(decode);
        in.lines = lines;
        flow = FollowFlow(in);
    }
    found.roles = LineRoles(flow);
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
