/*
 * Formats raw bytes as assembler data lines in two independent ways: through a bare cursor into
 * room the caller provides, or by growing a string in fixed rows of sixteen.
 */
#include "data_text.h"

#include <cstring>

#include "data_runs.h"
#include "format_text.h"

char* WriteDataText(char* out, const std::uint8_t* bytes, std::size_t count, const Syntax& syntax,
                    std::string_view comment, const AddressSet& textBytes, std::size_t at) {
    bool commented = false;
    enum { kNone, kText, kNumber } last = kNone;
    const auto quoted = [&](std::size_t i) {
        // The set is indexed by position in the whole image, hence at + i. A marked byte that
        // fails IsStringByte still goes out as a number.
        return IsStringByte(bytes[i]) && textBytes.test(at + i);
    };
    for (std::size_t i = 0; i < count;) {
        std::size_t end = i;
        while (end < count && quoted(end)) ++end;
        const bool text = end > i;
        if (last == kNone) {
            out = Append(out, text && !syntax.textWithNumbers ? syntax.text : syntax.bytes);
            *out++ = '\t';
        } else if (syntax.textWithNumbers || (!text && last == kNumber)) {
            // Text never follows text, since the scan above takes the longest quoted run; without
            // textWithNumbers only a number after a number stays on the line.
            out = Append(out, ", ");
        } else {
            if (!commented) out = Append(out, comment);
            commented = true;
            out = Append(out, "\n\t\t");
            out = Append(out, text ? syntax.text : syntax.bytes);
            *out++ = '\t';
        }
        if (text) {
            *out++ = '"';
            out = Append(out, std::string_view(reinterpret_cast<const char*>(bytes + i), end - i));
            *out++ = '"';
            i = end;
            last = kText;
        } else {
            out = WriteHexOfWidth<2>(Append(out, "0x"), bytes[i++]);
            last = kNumber;
        }
    }
    // The comment is still pending when no line break was written; for count 0 it is the whole
    // output.
    return commented ? out : Append(out, comment);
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
        // Four characters leave out the comma: with 17 bytes, i = 15 and i = 16 both go without
        // it.
        text.append(byte, lastOfRow ? 4 : 5);
    }
    text += "\n";
}
