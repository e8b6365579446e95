#include "readable.h"

#include <algorithm>

#include "data_runs.h"
#include "flow.h"
#include "registry.h"

namespace {

// Adds the data addresses of the lds and sts lines.
void NoteDataAddresses(const std::vector<Line>& lines, std::vector<std::uint16_t>& addresses) {
    for (const Line& line : lines) {
        if (FactsOf(line.form).kind == FormKind::kDirect) addresses.push_back(line.operands.data);
    }
}

}  // namespace

FirmwareFindings AnalyseFirmware(std::vector<Line> lines, DecodeRequest decode,
                                 const FirmwareShape& shape) {
    FirmwareFindings found;
    if (shape.namesData) NoteDataAddresses(lines, found.dataAddresses);
    FlowInput in;
    in.image = decode.bytes;
    in.words = shape.listed;
    in.flashWords = shape.flashWords;
    // The vector table: at 0, or where the file's data begins when it leaves
    // word 0 out, as a bootloader's file does (its code moves the table there).
    if (const std::size_t first = shape.given->first(); first > 0 && first / 2 < shape.listed)
        found.vectorBase = static_cast<std::uint32_t>(first / 2);
    for (std::uint32_t v = 0; v < std::max<std::uint32_t>(shape.vectors, 1); ++v)
        in.entries.push_back(found.vectorBase + v * shape.vectorWords);
    in.lines = lines;
    FlowResult flow = FollowFlow(in);
    // Where the flow reached the second word of a two-word line, the data
    // before it swallowed an instruction: decode again with a line there.
    AddressSet starts(shape.listed + 1);
    for (int round = 0; round < 4 && !flow.misaligned.empty(); ++round) {
        for (const std::uint32_t a : flow.misaligned) starts.set(a);
        decode.starts = &starts;
        lines = DecodeImage(decode);
        if (shape.namesData) NoteDataAddresses(lines, found.dataAddresses);
        in.lines = lines;
        flow = FollowFlow(in);
    }
    found.roles = LineRoles(in, flow);
    found.lines = std::move(lines);
    found.indirectCalls = std::move(flow.indirectCalls);
    std::sort(found.dataAddresses.begin(), found.dataAddresses.end());
    found.dataAddresses.erase(std::unique(found.dataAddresses.begin(), found.dataAddresses.end()),
                              found.dataAddresses.end());
    return found;
}
