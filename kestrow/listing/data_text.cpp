#include "data_text.h"

#include "data_runs.h"
#include "format_text.h"

namespace {

void AppendHexByte(std::string& text, std::uint8_t byte) {
    char digits[] = "0x00";
    WriteHexOfWidth<2>(digits + 2, byte);
    text += digits;
}

}  // namespace

std::size_t AppendDataText(std::string& out, const std::uint8_t* bytes, std::size_t count,
                           const Syntax& syntax) {
    std::size_t firstLineEnd = std::string::npos;
    enum { kNone, kText, kNumber } last = kNone;
    for (std::size_t i = 0; i < count;) {
        std::size_t end = i;
        while (end < count && IsStringByte(bytes[end])) ++end;
        const bool text = end - i >= 3;
        if (last == kNone) {
            out += text && !syntax.textWithNumbers ? syntax.text : syntax.bytes;
            out += '\t';
        } else if (syntax.textWithNumbers || (!text && last == kNumber)) {
            out += ", ";
        } else {
            if (firstLineEnd == std::string::npos) firstLineEnd = out.size();
            out += "\n\t\t";
            out += text ? syntax.text : syntax.bytes;
            out += '\t';
        }
        if (text) {
            out += '"';
            out.append(reinterpret_cast<const char*>(bytes + i), end - i);
            out += '"';
            i = end;
            last = kText;
        } else {
            AppendHexByte(out, bytes[i++]);
            last = kNumber;
        }
    }
    return firstLineEnd == std::string::npos ? out.size() : firstLineEnd;
}

void AppendDataBytes(std::string& text, const std::uint8_t* bytes, std::size_t count,
                     std::string_view directive) {
    char byte[] = "0x00,";
    for (std::size_t i = 0; i < count; ++i) {
        if (i % 16 == 0) {
            text += i == 0 ? "\t" : "\n\t";
            text += directive;
            text += "  ";
        }
        WriteHex(byte + 2, bytes[i], 2);
        // No comma after the last byte of a row or of the run.
        const bool lastOfRow = i % 16 == 15 || i == count - 1;
        text.append(byte, lastOfRow ? 4 : 5);
    }
    text += "\n";
}
