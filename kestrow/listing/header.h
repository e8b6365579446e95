// The listing's header: title, device, I/O register names, register aliases,
// the code section.
#pragma once

#include <span>

#include "address_operands.h"
#include "device.h"
#include "output.h"
#include "syntax.h"

// Text of the first usage line and of the listing's first header line, and the
// version it names, the one version --version and the manual pages give.
inline constexpr char programTitle[] = "Kestrow v2.04Beta ";
inline constexpr char programVersion[] = "2.04Beta";
static_assert(std::string_view(programTitle).substr(9, sizeof programVersion - 1) ==
              std::string_view(programVersion));
// The separator line: ';' and 73 dashes.
inline constexpr char ruleLine[] =
    ";-------------------------------------------------------------------------";
static_assert(sizeof ruleLine == 75);

// `dataNames`: the extended I/O registers the lines name, ascending;
// `variables`: the SRAM variables they name, ascending.
void WriteHeader(Output& out, const Part& part, const Syntax& syntax,
                 std::span<const DataDefinition* const> dataNames,
                 std::span<const Variable> variables = {});
