// The decoders in priority order: the first that accepts a word prints it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "form_facts.h"
#include "instruction.h"

using DecoderList = std::vector<std::unique_ptr<Instruction>>;

// Creates all decoders in their fixed order, UnknownInstruction last. The
// relative branches, rjmp and rcall wrap their destinations with branchMask;
// every decoder prints for the part the context describes.
DecoderList CreateDecoders(std::uint16_t branchMask,
                           const DecodeContext& context = HistoricContext());

// The position in that list of the first decoder that accepts the word: the
// answer of offering the word to each decoder in turn, found without a call
// through each object.
std::size_t FirstAcceptingDecoder(std::uint16_t word);

// The key and kind of each form, in list order.
std::span<const FormFacts> Forms();
// The position of the form with that key; Forms().size() when none has it.
std::size_t FormPosition(std::string_view key);
