/*
 * Turns the two form lists into what is looked up by word or by form id. The compiler fills two
 * 65536-entry tables that map a word to the first form that takes it, and joins the forms' facts,
 * describers and renderers into arrays, the registry's forms first and the optional ones after
 * them. A line's form and address must be set before DescribeLine fills in the rest, and
 * RenderLine then writes text from that line. CreateDecoders builds the registry's forms, without
 * the optional ones, as objects in the same order.
 */
#include "registry.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "bit_forms.h"
#include "flow_forms.h"
#include "immediate_forms.h"
#include "multiply_forms.h"
#include "optional_forms.h"
#include "register_forms.h"
#include "transfer_forms.h"

// Takes whatever word it is offered, so a decoder placed behind it would never be asked. The line
// carries only the address and keeps the default form kUnknown; the 0 stands in for a second word.
// Neither argument is moved.
bool UnknownInstruction::Decode(std::int32_t& address, WordPointer& word) {
    Print(Line{.address = address}, ReadWord(word), 0);
    return true;
}

namespace {

using Table = std::array<FormId, 65536>;
using DescribeFn = void (*)(Line&, std::uint16_t, std::uint16_t, const DecodeContext&);
using RenderFn = char* (*)(char*, const Line&, std::uint16_t, std::uint16_t, const DecodeContext&,
                           const LineNaming*);
using RenderNamedFn = char* (*)(char*, const Line&, std::uint16_t, std::uint16_t,
                                const DecodeContext&, const LineNaming*, std::string_view);

// A form's line with its immediate or data address written as an expression;
// a form without either renders as it does.
template <class Form>
char* RenderNamed(char* out, const Line& line, std::uint16_t w, std::uint16_t w2,
                  const DecodeContext& context, const LineNaming* naming,
                  std::string_view expression) {
    // The tests are nested because a joint condition would not compile for a form that has no
    // member nameable. A form that sets it to false falls through to the plain renderer, and the
    // expression is dropped.
    if constexpr (requires { Form::nameable; }) {
        if constexpr (Form::nameable)
            return Form::RenderNamed(out, line, w, w2, context, naming, expression);
    }
    return Form::Render(out, line, w, w2, context, naming);
}

// A form's id is its place in the pack plus the id of the list's first form. Facts, MarkAll and
// the function arrays all count this way, so they must keep the pack's order.
template <class... Forms>
struct FormList {
    static constexpr std::size_t count = sizeof...(Forms);
    static void AppendTo(DecoderList& decoders, std::uint32_t branchMask) {
        // The comma fold runs left to right: creation order is list order.
        (decoders.push_back(Create<Forms>(branchMask)), ...);
    }
    static constexpr std::array<FormFacts, count> Facts(std::size_t first) {
        std::size_t id = first;
        // A braced list is evaluated left to right, so id++ hands out consecutive ids in pack
        // order. The last value is the length in words: 2 for kFar and kDirect, 1 for the rest.
        return {FormFacts{
            static_cast<FormId>(id++), Forms::mnemonic, Forms::kind, Forms::does,
            RegisterFieldsOf<Forms>(),
            static_cast<std::uint8_t>(
                Forms::kind == FormKind::kFar || Forms::kind == FormKind::kDirect ? 2 : 1)}...};
    }
    static constexpr std::array<DescribeFn, count> describers = {&Forms::Describe...};
    static constexpr std::array<RenderFn, count> renderers = {&Forms::Render...};
    static constexpr std::array<RenderNamedFn, count> namedRenderers = {&RenderNamed<Forms>...};

    // Each form marks the words it takes with its id (`first` and on), from the
    // last form to the first, so that a word is left with the earliest form
    // that takes it: the answer of offering the word to each form in turn.
    static constexpr void MarkAll(Table& table, std::size_t first) {
        // I = 0 picks the last form. With three forms and first = 10, the ids are marked in the
        // order 12, 11, 10, and 10 overwrites the words it shares with the other two.
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (Mark<std::tuple_element_t<count - 1 - I, std::tuple<Forms...>>>(
                 table, static_cast<FormId>(first + count - 1 - I)),
             ...);
        }
        (std::index_sequence_for<Forms...>{});
    }
    template <class Form>
    static constexpr void Mark(Table& table, FormId id) {
        // The unknown form marks nothing: its words are those that still hold the kUnknown with
        // which the table was filled.
        if constexpr (Form::kind != FormKind::kUnknown) {
            // The pattern fixes the bits of ones and zeros; the others are free.
            const auto free = static_cast<std::uint16_t>(~FixedBits<Form>());
            // With free = 0x0FFF the test gives 0x0FFF & 0x1000 = 0, and one fill covers 4096
            // words. An exact form has free = 0, so its run is a single word.
            if (Form::patternOnly && (free & (free + 1)) == 0) {
                // Free bits that are the low bits: one run of words.
                std::fill_n(table.begin() + Form::ones, free + 1, id);
                return;
            }
            std::uint16_t bits = 0;
            do {  // every subset of the free bits
                const auto word = static_cast<std::uint16_t>(Form::ones | bits);
                // Where the pattern is not the whole test, each candidate word must also pass the
                // form's own Accepts.
                if (Form::patternOnly || Form::Accepts(word)) table[word] = id;
                // Subtracting the mask carries through the fixed bits to the next subset. With
                // free = 1010 in binary, bits runs 0000, 0010, 1000, 1010 and then returns to 0,
                // which ends the loop.
                bits = static_cast<std::uint16_t>((bits - free) & free);
            } while (bits != 0);
        }
    }
    template <class Form>
    static constexpr std::uint16_t FixedBits() {
        if constexpr (requires { Form::zeros; }) {
            return Form::ones | Form::zeros;
        } else {
            return 0xFFFF;  // an exact form
        }
    }
    template <class Form>
    static std::unique_ptr<Instruction> Create(std::uint32_t branchMask) {
        // Forms that wrap a relative destination take the mask in their constructor; the others
        // are default-constructed.
        if constexpr (std::is_constructible_v<Form, std::uint32_t>) {
            return std::make_unique<Form>(branchMask);
        } else {
            return std::make_unique<Form>();
        }
    }
};

// The lists of form_table.h as lists of decoder classes.
template <class Void, class... Forms>
struct ListOf {
    using type = FormList<Forms...>;
};
// Each name expands with a comma in front, so the lists below open with void to fill the place
// before the first comma. ListOf drops it again as Void.
#define KESTROW_FORM_CLASS(name) , name##Instruction
using Registry = ListOf<void KESTROW_REGISTRY_FORMS(KESTROW_FORM_CLASS)>::type;
using OptionalRegistry = ListOf<void KESTROW_OPTIONAL_FORMS(KESTROW_FORM_CLASS)>::type;
#undef KESTROW_FORM_CLASS
// Optional ids start at registryFormCount while Joined places their entries at Registry::count, so
// the two must agree or ids would point at the wrong entries.
static_assert(Registry::count == registryFormCount && Registry::count < 255);

template <class T, std::size_t A, std::size_t B>
constexpr std::array<T, A + B> Joined(const std::array<T, A>& a, const std::array<T, B>& b) {
    std::array<T, A + B> all{};
    std::copy(a.begin(), a.end(), all.begin());
    std::copy(b.begin(), b.end(), all.begin() + A);
    return all;
}

// The index into these three arrays is the form id, so the registry's part has to come first, as
// in formFacts.
constexpr auto describers = Joined(Registry::describers, OptionalRegistry::describers);
constexpr auto renderers = Joined(Registry::renderers, OptionalRegistry::renderers);
constexpr auto namedRenderers = Joined(Registry::namedRenderers, OptionalRegistry::namedRenderers);

}  // namespace

constexpr std::array<FormFacts, formCount> formFacts =
    Joined(Registry::Facts(0), OptionalRegistry::Facts(registryFormCount));
constexpr std::array<Effect, formCount> formEffects = [] {
    std::array<Effect, formCount> effects{};
    for (std::size_t i = 0; i < formCount; ++i) effects[i] = formFacts[i].does.effect;
    return effects;
}();

// Worked out by the compiler.
constexpr Table registryTable = [] {
    Table table{};
    // A zeroed entry would mean id 0, the registry's first form, so the table needs this fill
    // before any marking.
    table.fill(FormId::kUnknown);
    Registry::MarkAll(table, 0);
    return table;
}();
constexpr Table optionalTable = [] {
    Table table{};
    table.fill(FormId::kUnknown);
    OptionalRegistry::MarkAll(table, registryFormCount);
    return table;
}();

static_assert(registryTable[0x0000] == FormId::kNop && registryTable[0xCFFF] == FormId::kRjmp);
// 0x0C11 has Rd = Rr = 1 and 0x0C12 has Rd = 1, Rr = 2, so this pair fails to compile if add is
// ever listed ahead of its alias lsl.
static_assert(registryTable[0x0C11] == FormId::kLsl && registryTable[0x0C12] == FormId::kAdd);
static_assert(registryTable[0xEF0F] == FormId::kSer && registryTable[0xFFFF] == FormId::kUnknown);
static_assert(optionalTable[0x95F8] == FormId::kSpmZPlus &&
              optionalTable[0x0000] == FormId::kUnknown);

DecoderList CreateDecoders(std::uint32_t branchMask, const DecodeContext& context) {
    DecoderList decoders;
    Registry::AppendTo(decoders, branchMask);
    // Each decoder keeps a pointer to the context, not a copy, so the context must outlive the
    // returned list.
    for (const auto& decoder : decoders) decoder->UseContext(context);
    return decoders;
}

// The form id is used directly as the index, so line.form must hold a valid id on entry.
void DescribeLine(Line& line, std::uint16_t w, std::uint16_t w2, const DecodeContext& context) {
    describers[static_cast<std::size_t>(line.form)](line, w, w2, context);
}

char* RenderLine(char* out, const Line& line, std::uint16_t w, std::uint16_t w2,
                 const DecodeContext& context, const LineNaming* naming) {
    return renderers[static_cast<std::size_t>(line.form)](out, line, w, w2, context, naming);
}

char* RenderLine(char* out, const Line& line, std::uint16_t w, std::uint16_t w2,
                 const DecodeContext& context, const LineNaming* naming,
                 std::string_view expression) {
    return namedRenderers[static_cast<std::size_t>(line.form)](out, line, w, w2, context, naming,
                                                               expression);
}
