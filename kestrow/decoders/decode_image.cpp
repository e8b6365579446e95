#include "decode_image.h"

#include <cstring>

#include "registry.h"

namespace {

// The erased words from `address` on, at most `limit` of them.
std::uint32_t ErasedRun(const std::uint8_t* bytes, std::uint32_t address, std::uint32_t limit) {
    std::uint32_t n = 0;
    // Eight bytes at a time while they are all 0xFF.
    while (n + 4 <= limit) {
        std::uint64_t eight;
        std::memcpy(&eight, bytes + 2 * (address + n), 8);
        if (eight != ~std::uint64_t{0}) break;
        n += 4;
    }
    while (n < limit && ReadWord(bytes + 2 * (address + n)) == 0xFFFF) ++n;
    return n;
}

}  // namespace

std::vector<Line> DecodeImage(const DecodeRequest& request) {
    std::vector<Line> lines;
    lines.reserve(request.words);  // room that a sparse image leaves untouched
    const bool anyOptional = request.optional.any();
    const DecodeContext& context = *request.context;
    std::uint32_t address = 0;
    do {
        const std::uint8_t* at = request.bytes + 2 * address;
        const std::uint16_t w = ReadWord(at);
        if (w == 0xFFFF && request.gapsFrom != 0) {
            const std::uint32_t run = ErasedRun(request.bytes, address, request.words - address);
            if (run >= request.gapsFrom) {
                lines.push_back(Line{.address = static_cast<std::int32_t>(address), .words = run});
                address += run;
                continue;
            }
        }
        Line& line = lines.emplace_back();
        line.address = static_cast<std::int32_t>(address);
        // The first form in priority order that takes the word; the catch-all
        // at the end takes every word. Most parts have no optional form.
        line.form = anyOptional ? FirstAcceptingForm(w, request.optional) : FirstAcceptingForm(w);
        // A line must begin at each of `starts`: a two-word form before one is a word alone.
        if (request.starts && FactsOf(line.form).words == 2 && request.starts->test(address + 1))
            line.form = FormId::kUnknown;
        line.flow = FactsOf(line.form).does.flow;
        DescribeLine(line, w, ReadWord(at + 2), context);
        address += line.words;
    } while (address < request.words);
    return lines;
}
