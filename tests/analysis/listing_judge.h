// A readable listing judged against what the ELF files say (elf_truth.h), one
// check at a time: what each finds wrong, and the figures of all of them.
#pragma once

#include <string>
#include <vector>

#include "elf_truth.h"
#include "listed_lines.h"

namespace test_support {

enum Check { kCode, kLabels, kData, kLabelsOnData, kVectors, kStrings, kTables, kChecks };

// What each check finds when it fails.
extern const char* const kCheckFailed[kChecks];

struct Judgement {
    // "code 44/44, labels 1/1, ...": what each check counts as right of all it judges.
    std::string figures;
    std::vector<std::string> faults[kChecks];  // empty where the check passes
};

// Every function byte on an instruction line; a label on the first word of
// every function something refers to; 99% of the data bytes on data lines (or
// left out as erased); labels on data rows only where the code reads; vector
// names only in the vector tables; every string whole inside quotes on one
// row; no byte of a binary table inside quotes.
Judgement Judge(const FlashTruth& truth, const ListedLines& listed);

}  // namespace test_support
