#include "device.h"

#include <algorithm>
#include <cctype>
#include <string>

FormSet Part::OptionalForms() const {
    const FormSet lacks = avraKnows ? gnuLacking | lacking : gnuLacking;
    FormSet has;
    for (std::size_t f = registryFormCount; f < formCount; ++f) {
        if (!lacks.test(static_cast<FormId>(f))) has.set(static_cast<FormId>(f));
    }
    return has;
}

std::span<const Part> Parts() {
    return {partTable, partCount};
}

namespace {

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// Edits (insert, delete, replace, swap of neighbours) that turn one name into
// the other: the slips of typing a part name.
std::size_t Distance(const std::string& a, const std::string& b) {
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
                                d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

// The part of exactly that name: the historic parts at every start, without
// the case-blind search.
const Part& Named(std::string_view name) {
    for (const Part& part : Parts()) {
        if (name == part.name) return part;
    }
    return *FindPart(name);
}

}  // namespace

const Part* FindPart(std::string_view nameOrId) {
    // Letter by letter, without a lower-case copy of every name in the table.
    const auto same = [&](std::string_view known) {
        return std::equal(known.begin(), known.end(), nameOrId.begin(), nameOrId.end(),
                          [](char a, char b) {
                              return std::tolower(static_cast<unsigned char>(a)) ==
                                     std::tolower(static_cast<unsigned char>(b));
                          });
    };
    for (const Part& part : Parts()) {
        if (same(part.name) || same(part.shortId)) return &part;
    }
    return nullptr;
}

std::vector<const Part*> NearestParts(std::string_view name, std::size_t most) {
    const std::string wanted = Lower(name);
    std::vector<std::pair<std::size_t, const Part*>> scored;
    // The lengths alone tell a name far from every part: a suggestion must
    // differ in less than half of it.
    const auto near = [&](const std::string& candidate) {
        const std::size_t gap = candidate.size() > wanted.size() ? candidate.size() - wanted.size()
                                                                 : wanted.size() - candidate.size();
        return 2 * gap <= wanted.size() ? Distance(wanted, candidate) : gap;
    };
    for (const Part& part : Parts())
        scored.emplace_back(std::min(near(Lower(part.name)), near(Lower(part.shortId))), &part);
    std::stable_sort(scored.begin(), scored.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const Part*> nearest;
    for (const auto& [distance, part] : scored) {
        // A suggestion that shares less than half the name helps nobody.
        if (nearest.size() == most || 2 * distance > wanted.size()) break;
        nearest.push_back(part);
    }
    return nearest;
}

const Part& At90s8515() {
    static const Part& part = Named("AT90S8515");
    return part;
}

const Part& Atmega161() {
    static const Part& part = Named("ATmega161");
    return part;
}
