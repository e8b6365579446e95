/*
 * Adds up, line by line, how well each line's kind follows the one before and suits its register;
 * an empty run scores 0.
 */
#include "code_model.h"

#include "code_model_table.h"

int CodeScore(std::span<const Line> lines) {
    int score = 0;
    std::size_t previous = codeModelKinds;  // the row of a run's first line
    for (const Line& line : lines) {
        const std::size_t kind = codeModelKind[static_cast<std::size_t>(line.form)];
        score += codeModelFollows[previous][kind] + codeModelRegister[kind][line.operands.d & 31];
        previous = kind;
    }
    return score;
}
