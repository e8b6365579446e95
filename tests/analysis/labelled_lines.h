// The lines of a readable avra listing by the word address their comment
// begins with: the label each defines and whether it shows data.
#pragma once

#include <cctype>
#include <cstddef>
#include <map>
#include <string>

namespace test_support {

struct LabelledLine {
    std::string label;  // without the colon; empty for none
    bool data = false;  // .db or .dw
    std::string text;
};

inline std::map<unsigned, LabelledLine> LabelledLines(const std::string& listing) {
    std::map<unsigned, LabelledLine> lines;
    for (std::size_t at = 0; at < listing.size();) {
        const std::size_t end = std::min(listing.find('\n', at), listing.size());
        const std::string text = listing.substr(at, end - at);
        at = end + 1;
        const std::size_t comment = text.find("\t; ");
        if (comment == std::string::npos || text[0] == ';' ||
            !std::isxdigit(static_cast<unsigned char>(text[comment + 3])))
            continue;
        LabelledLine line;
        line.text = text;
        const std::size_t colon = text.find(':');
        if (text[0] != '\t' && colon < comment) line.label = text.substr(0, colon);
        line.data = text.find("\t.db\t") < comment || text.find("\t.dw\t") < comment;
        lines[static_cast<unsigned>(std::stoul(text.substr(comment + 3), nullptr, 16))] = line;
    }
    return lines;
}

}  // namespace test_support
