// The decoders in priority order: the first that accepts a word prints it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "instruction.h"

using DecoderList = std::vector<std::unique_ptr<Instruction>>;

// Creates all decoders in their fixed order, UnknownInstruction last. The
// relative branches, rjmp and rcall wrap their destinations with branchMask.
DecoderList CreateDecoders(std::uint16_t branchMask);
