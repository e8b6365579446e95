// The comment --cycles adds to an instruction line: its cycles on the part's core
// and the status flags it changes.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "device.h"
#include "form_table.h"
#include "line.h"
#include "timing.h"

// The comment of every form for one part, made once: "\t; CYCLES FLAGS". CYCLES
// is n, n/m (a branch not taken or taken, and the manual's two cases of des and
// of the reduced core's indirect loads), n-m (a skip: nothing skipped, or the
// next instruction), n+1 for calls and returns on a part with a 22-bit program
// counter, - where the manual gives no count, n/a where the part lacks the form;
// FLAGS the letters of the SREG flags it changes, in ITHSVNZC order, none for none.
class TimingText {
public:
    explicit TimingText(const Part& part);

    // Writes the comment of the line at `out` and returns the end; `next` is the
    // word after the line, which a skip skips with the instruction it begins.
    char* Write(char* out, const Line& line, std::uint16_t next) const;

private:
    // The text before and after a skip's second count; all of it in `head` for
    // every other form.
    struct Piece {
        std::array<char, 16> chars{};  // copied whole: the room of a line holds it
        std::uint8_t size = 0;
        void Add(std::string_view text);
        void AddNumber(unsigned n);
        void AddFlags(std::uint8_t flags);  // " HSVNZC", nothing for none
    };
    struct FormText {
        Piece head, tail;
        std::uint8_t skipFrom = 0;  // a skip's count when it does not skip; 0 for no skip
    };
    // "\t; " and the count: a skip's first count and its dash.
    static Piece Count(const CoreCycles& cycles, bool widePc);

    std::array<FormText, formCount> texts_;
    Piece outToSreg_;
    FormSet optional_;  // the forms only some cores have that the part decodes
};
