#include "data_runs.h"

#include <algorithm>
#include <array>
#include <cstring>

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

// Text: four printable characters or more, ended by a zero byte. Found from
// the zero bytes, which memchr finds quickly.
bool HoldsText(const std::uint8_t* bytes, std::size_t count) {
    for (const std::uint8_t* zero = bytes;
         (zero = static_cast<const std::uint8_t*>(std::memchr(zero, 0, count - (zero - bytes))));
         ++zero) {
        if (zero - bytes >= 4 && printable[zero[-1]] && printable[zero[-2]] &&
            printable[zero[-3]] && printable[zero[-4]])
            return true;
        if (zero + 1 == bytes + count) break;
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
