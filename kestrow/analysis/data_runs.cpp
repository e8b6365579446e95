#include "data_runs.h"

#include <algorithm>
#include <array>

#include "address_set.h"
#include "instruction.h"
#include "registry.h"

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

std::vector<LineRole> LineRoles(const FlowInput& input, const FlowResult& flow) {
    const auto invalid = [](const Line& line) {
        return FactsOf(line.form).does.flow == Flow::kInvalid;
    };
    const std::size_t n = input.lines.size();
    std::vector<LineRole> roles(n);
    AddressSet read(input.words);
    for (const std::uint32_t a : flow.reads) read.set(a);
    // Each run of lines the flow did not reach, between reached ones.
    for (std::size_t i = 0; i < n;) {
        if (flow.marks[i] != Mark::kUnreached) {
            roles[i] =
                flow.marks[i] == Mark::kCodeAddress ? LineRole::kCodeAddress : LineRole::kCode;
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < n && flow.marks[end] == Mark::kUnreached) ++end;
        const auto first = static_cast<std::uint32_t>(input.lines[i].address);
        const Line& last = input.lines[end - 1];
        const std::uint32_t words =
            std::min(static_cast<std::uint32_t>(last.address) + last.words, input.words);
        // No instruction, read by lpm, or text.
        const bool plainlyData =
            std::any_of(input.lines.begin() + static_cast<std::ptrdiff_t>(i),
                        input.lines.begin() + static_cast<std::ptrdiff_t>(end), invalid) ||
            read.any(first, words) ||
            HoldsText(input.image + 2 * first, 2 * std::size_t{words - first});
        std::fill(roles.begin() + static_cast<std::ptrdiff_t>(i),
                  roles.begin() + static_cast<std::ptrdiff_t>(end),
                  plainlyData ? LineRole::kData : LineRole::kCode);
        i = end;
    }
    return roles;
}
