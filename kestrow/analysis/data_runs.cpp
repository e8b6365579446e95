#include "data_runs.h"

#include <algorithm>
#include <array>

#include "instruction.h"

namespace {

constexpr std::array<bool, 256> printable = [] {
    std::array<bool, 256> p{};
    for (int c = 0x20; c <= 0x7E; ++c) p[c] = true;
    p['\r'] = p['\n'] = p['\t'] = true;
    return p;
}();

// Text: four printable characters or more, ended by a zero byte.
bool HoldsText(const std::uint8_t* bytes, std::size_t count) {
    std::size_t run = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (bytes[i] == 0 && run >= 4) return true;
        run = printable[bytes[i]] ? run + 1 : 0;
    }
    return false;
}

}  // namespace

std::vector<std::uint8_t> DataLines(const FlowInput& input, const FlowResult& flow) {
    const std::size_t n = input.lines.size();
    std::vector<std::uint8_t> data(n, false);
    std::vector<std::uint8_t> read(input.words, false);
    for (const std::uint32_t a : flow.reads) read[a] = true;
    // Each run of lines the flow did not reach, between reached ones.
    for (std::size_t i = 0; i < n;) {
        if (flow.marks[i] != Mark::kUnreached) {
            data[i] = flow.marks[i] == Mark::kCodeAddress;
            ++i;
            continue;
        }
        std::size_t end = i;
        bool plainlyData = false;
        while (end < n && flow.marks[end] == Mark::kUnreached) {
            const Line& line = input.lines[end];
            plainlyData = plainlyData || FlowOfForm(line.form) == Flow::kInvalid;
            for (int w = 0; w < line.words; ++w) {
                const auto a = static_cast<std::uint32_t>(line.address + w);
                plainlyData = plainlyData || (a < input.words && read[a]);
            }
            ++end;
        }
        if (!plainlyData) {
            const std::int32_t first = input.lines[i].address;
            const Line& last = input.lines[end - 1];
            const std::int32_t words = std::min<std::int32_t>(
                last.address + last.words, static_cast<std::int32_t>(input.words));
            plainlyData =
                HoldsText(input.image + 2 * first, 2 * static_cast<std::size_t>(words - first));
        }
        for (std::size_t j = i; j < end; ++j) data[j] = plainlyData;
        i = end;
    }
    return data;
}
