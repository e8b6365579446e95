// The decoders in priority order: the first that accepts a word prints it. Each
// form's facts, and the way to describe and render a line of it, by its id.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "form_facts.h"
#include "form_table.h"
#include "instruction.h"
#include "line.h"

using DecoderList = std::vector<std::unique_ptr<Instruction>>;

// Creates all decoders in their fixed order, UnknownInstruction last. The
// relative branches, rjmp and rcall wrap their destinations with branchMask;
// every decoder prints for the part the context describes.
DecoderList CreateDecoders(std::uint32_t branchMask,
                           const DecodeContext& context = HistoricContext());

// The first accepting form of every word: of the registry, and of the optional
// forms (kUnknown where none takes the word).
extern const std::array<FormId, 65536> registryTable, optionalTable;

// The registry's first form that accepts the word: the answer of offering the
// word to each decoder in turn, found without a call through each object.
inline FormId FirstAcceptingForm(std::uint16_t word) {
    return registryTable[word];
}
// The form a part decodes the word with: an optional form it has (of those in
// `optional`), else the registry's first that accepts it.
inline FormId FirstAcceptingForm(std::uint16_t word, const FormSet& optional) {
    if (const FormId form = optionalTable[word]; form != FormId::kUnknown && optional.test(form))
        return form;
    return registryTable[word];
}

// The facts of every form, by id.
extern const std::array<FormFacts, formCount> formFacts;
inline std::span<const FormFacts> Forms() {
    return formFacts;
}
inline const FormFacts& FactsOf(FormId id) {
    return formFacts[static_cast<std::size_t>(id)];
}
// Each form's effect on the registers the analysis tracks, a byte by id: the
// flow pass asks it of every line it scans.
extern const std::array<Effect, formCount> formEffects;
inline Effect EffectOf(FormId id) {
    return formEffects[static_cast<std::size_t>(id)];
}

// A line of `form` at line.address, whose words are w and w2: its words, operands
// and destination (relative ones wrapped with the context's branch mask).
void DescribeLine(Line& line, std::uint16_t w, std::uint16_t w2, const DecodeContext& context);
// Writes the line's text at `out` (its destination and data address as `naming`
// writes them, or as the format does when it is null) and returns the end.
char* RenderLine(char* out, const Line& line, std::uint16_t w, std::uint16_t w2,
                 const DecodeContext& context, const LineNaming* naming);
// The same, the line's immediate or data address written as `expression`
// (a line without either as RenderLine writes it).
char* RenderLine(char* out, const Line& line, std::uint16_t w, std::uint16_t w2,
                 const DecodeContext& context, const LineNaming* naming,
                 std::string_view expression);
