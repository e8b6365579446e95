// The fixed parts of a kestrow listing, as the historic program writes them.
#pragma once

#include <string>

namespace test_support {

inline const std::string rule =
    ";-------------------------------------------------------------------------\n";

inline const std::string footer = "\n\t\t.exit\n";

// The .equ and .def lines of the header, with the blank lines between their groups.
std::string NameDefinitions();

// The 41 header lines, for the ATmega161 or the AT90S8515.
std::string Header(bool mega);

}  // namespace test_support
