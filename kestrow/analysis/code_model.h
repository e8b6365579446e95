// How much a run of decoded lines looks like real code rather than bytes that
// merely decode: the scores of the model that make_code_model.py builds from
// avr-libc's and libgcc's code, summed over the run.
#pragma once

#include "code_model_table.h"
#include "line.h"

// The score of a run, a line at a time, in quarter bits: above 0 the run is
// likelier code than not.
class CodeScorer {
public:
    void Add(const Line& line) {
        const std::size_t kind = codeModelKind[static_cast<std::size_t>(line.form)];
        score_ += codeModelFollows[previous_][kind] + codeModelRegister[kind][line.operands.d & 31];
        previous_ = kind;
    }
    int score() const { return score_; }

private:
    int score_ = 0;
    std::size_t previous_ = codeModelKinds;  // the row of a run's first line
};
