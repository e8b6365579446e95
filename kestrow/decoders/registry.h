// The decoders in priority order: the first that accepts a word prints it.
#pragma once

#include <bitset>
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
DecoderList CreateDecoders(std::uint32_t branchMask,
                           const DecodeContext& context = HistoricContext());
// The same list followed by the forms only some cores have (optional_forms.h),
// at the positions Forms() gives them.
DecoderList CreateAllDecoders(std::uint32_t branchMask, const DecodeContext& context);

// The position in that list of the first decoder that accepts the word: the
// answer of offering the word to each decoder in turn, found without a call
// through each object.
std::size_t FirstAcceptingDecoder(std::uint16_t word);

// The position among all decoders of the first optional form that accepts the
// word, or Forms().size() when none does.
std::size_t FirstAcceptingOptionalForm(std::uint16_t word);
std::size_t OptionalFormCount();
// The form a part decodes the word with: an optional form it has (by position,
// as `optional` holds them), else the registry's first that accepts it.
std::size_t FirstAcceptingForm(std::uint16_t word, const std::bitset<256>& optional);

// The key and kind of each form, in list order: the registry's, then the
// optional forms.
std::span<const FormFacts> Forms();
// The position of the form with that key; Forms().size() when none has it.
std::size_t FormPosition(std::string_view key);
// The positions of the forms whose keys are given, separated by '|' (as the
// part table lists them).
std::bitset<256> FormPositions(std::string_view keys);
