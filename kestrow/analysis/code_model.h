// How much a run of decoded lines looks like real code rather than bytes that
// merely decode: the scores of the model that make_code_model.py builds from
// avr-libc's and libgcc's code, summed over the run.
#pragma once

#include <span>

#include "line.h"

// Quarter bits: above 0 the run is likelier code than not.
int CodeScore(std::span<const Line> lines);
