// The loop both text readers share: one physical line after the other, each
// counted, the first fault one message naming its line. A format gives its
// rules: where a record begins on a line (its mark), which characters stand
// among its digits, and what a record of the right shape does to the memory.
#pragma once

#include <cstdio>

#include "byte_reader.h"
#include "memory_image.h"
#include "read_result.h"
#include "record_digits.h"

enum class LineKind {
    none,         // the input has ended
    empty,        // a line without a character
    unmarked,     // a line without the record mark
    unknownType,  // a record type the format does not have
    notAllowed,   // a character where none may stand
    record,       // a record mark, its digits to follow
    bareRecord,   // a record mark and the line's end: a record without digits
    unreadable,   // a read failed
};

// Rules: a default-constructible class with
//   static constexpr const char* syntaxError;   "Syntax error in HEX-File: "
//   using Record = ...;                           a RecordDigits<N>
//   static constexpr std::array<std::uint8_t, 256> kinds;  digits among the mark's line
//   LineKind ReadMark(ByteReader&, Record&);      up to the record's digits
//   const char* Take(Record&, MemoryImage&);      null, or what is wrong with it
template <class Rules>
ReadResult ReadRecords(ByteReader& in, MemoryImage& memory, long long lineNumber) {
    typename Rules::Record record;
    Rules rules;
    char message[320];
    const auto fail = [&](const char* what) {
        std::snprintf(message, sizeof message, "%s%s. Line #%lld", Rules::syntaxError, what,
                      lineNumber);
        return ReadResult{ReadResult::Kind::kFault, message};
    };
    for (;;) {
        LineKind line = rules.ReadMark(in, record);
        if (line == LineKind::record) {
            ReadDigits(in, record, Rules::kinds);
            const int c = in.Next();
            if (c < 0) {
                if (in.Failed()) line = LineKind::unreadable;
            } else if (!IsLineEnd(in, c)) {
                line = LineKind::notAllowed;
            }
        } else if (line == LineKind::bareRecord) {
            line = LineKind::record;
        }
        // A file that opens but cannot be read (a directory, a failing disk)
        // is as unusable as one that does not open.
        if (line == LineKind::none) return {};
        if (line == LineKind::unreadable) return ReadResult{ReadResult::Kind::kUnreadable, ""};
        ++lineNumber;  // every physical line counts, empty ones too
        if (line == LineKind::empty) continue;
        if (line == LineKind::unmarked) return fail("No record mark found");
        if (line == LineKind::unknownType) return fail("Unknown record type");
        if (line == LineKind::notAllowed) return fail("Characters found which are not allowed");
        if (const char* fault = rules.Take(record, memory)) return fail(fault);
    }
}
