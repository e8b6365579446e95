// The comment --cycles adds to an instruction line: its cycles on the part's core
// and the status flags it changes.
#pragma once

#include <cstdint>

#include "device.h"
#include "form_table.h"
#include "line.h"
#include "timing.h"

// What a line's timing depends on beyond its form.
struct PartTiming {
    Core core;
    bool widePc;       // a 22-bit program counter: calls and returns move three bytes
    FormSet lacking;   // forms the part does not have: no count at all
    FormSet optional;  // the forms only some cores have that the part decodes
};
PartTiming TimingOfPart(const Part& part);

// Writes "\t; CYCLES FLAGS" at `out` and returns the end: CYCLES is n, n/m (a branch
// not taken or taken, and the manual's two cases of des and of the reduced core's
// indirect loads), n-m (a skip: nothing skipped, or the next instruction, read from
// `next`), - where the manual gives no count, n/a where the part lacks the form;
// FLAGS the letters of the SREG flags it changes, in ITHSVNZC order, none for none.
char* WriteTiming(char* out, const Line& line, const PartTiming& part, std::uint16_t next);
