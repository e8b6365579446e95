/*
 * Writes the fixed opening of a listing to the output from top to bottom, taking the wording of
 * directives from the syntax so that one sequence serves different assemblers. The I/O register,
 * extended register and SRAM variable sections share one lambda that writes an equate without
 * ending its line, so the caller can still add to it. The latter two sections appear only when
 * their spans have entries.
 */
#include "header.h"

#include <cstdio>
#include <string>

#include "format_text.h"
#include "instruction.h"

void WriteHeader(Output& out, const Part& part, const Syntax& syntax,
                 std::span<const DataDefinition* const> dataNames,
                 std::span<const Variable> variables) {
    out.WriteLine(std::string("; ") + programTitle);
    out.WriteLine(";");
    if (syntax.assembleHint) {
        char hint[160];
        // assembleHint is itself the format string, so its conversions must match the single
        // argument gnuMcu; a result longer than 159 characters is cut.
        std::snprintf(hint, sizeof hint, syntax.assembleHint, part.gnuMcu);
        out.WriteLine(hint);
    }
    for (const char* line : {"", ";***** Specify Device"}) out.WriteLine(line);
    char device[80];
    std::snprintf(device, sizeof device, syntax.deviceLine, part.name);
    out.WriteLine(device);
    // ".equ NAME =$VALUE" in the syntax's words, VALUE `digits` hexadecimal digits.
    const auto equate = [&](std::string_view name, unsigned value, int digits) {
        // Holds digits only, with no NUL, so the length given to the view below must match the
        // branch taken: 2 or 4.
        char hex[4];
        digits == 2 ? WriteHexOfWidth<2>(hex, value) : WriteHexOfWidth<4>(hex, value);
        out.Write(syntax.equatePrefix);
        out.Write(name);
        out.Write(syntax.equateValue);
        out.Write(std::string_view(hex, static_cast<std::size_t>(digits)));
    };
    for (const char* line : {"", ";***** I/O Register Definitions"}) out.WriteLine(line);
    for (const IoDefinition& io : part.io) {
        if (io.name) equate(io.name, io.address, 2);
        // An entry without a name still gets its line feed, which leaves a blank line in its
        // place.
        out.Write("\n");
    }
    if (!dataNames.empty()) {
        for (const char* line : {"", ";***** Extended I/O Register Definitions"})
            out.WriteLine(line);
        for (const DataDefinition* name : dataNames) {
            equate(name->name, name->address, 4);
            out.WriteLine("");
        }
    }
    if (!variables.empty()) {
        for (const char* line : {"", ";***** SRAM Variables"}) out.WriteLine(line);
        for (const Variable& variable : variables) {
            char name[8];
            equate(std::string_view(name, WriteVariableName(name, variable.address) - name),
                   variable.address, 4);
            // The size that the accesses show, where they show more than a byte.
            if (variable.bytes > 1) out.Write("\t; " + std::to_string(variable.bytes) + " bytes");
            out.WriteLine("");
        }
    }
    out.WriteLine("");
    for (int r = 26; r < 32; ++r) {
        out.Write(syntax.aliasPrefix);
        out.Write(Instruction::RegisterName(static_cast<std::uint16_t>(r)));
        out.Write(syntax.aliasValue);
        // Not NUL-terminated, hence the explicit size below; r = 26 splits into '2' and '6' and
        // gives "r26".
        const char name[] = {'r', static_cast<char>('0' + r / 10), static_cast<char>('0' + r % 10)};
        out.WriteLine(std::string_view(name, sizeof name));
    }
    for (const char* line : {"", ";***** Let's do it", ruleLine, syntax.codeSection, "\t\t.org 0"})
        out.WriteLine(line);
    if (syntax.originLine) out.WriteLine(syntax.originLine);
    out.WriteLine(ruleLine);
}
