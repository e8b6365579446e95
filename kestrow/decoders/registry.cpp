#include "registry.h"

#include <algorithm>
#include <array>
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

bool UnknownInstruction::Decode(std::int32_t& address, WordPointer& word) {
    length = detail::Format<format>(text, std::tuple{}, address, ReadWord(word));
    return true;
}

namespace {

template <class Form>
constexpr std::uint8_t RegisterFieldsOf() {
    if constexpr (requires { Form::registerFields; }) {
        return Form::registerFields;
    } else {
        return kNoRegisterField;
    }
}

template <class... Forms>
struct FormList {
    static void AppendTo(DecoderList& decoders, std::uint32_t branchMask) {
        // The comma fold runs left to right: creation order is list order.
        (decoders.push_back(Create<Forms>(branchMask)), ...);
    }
    static constexpr std::array<FormFacts, sizeof...(Forms)> facts = {
        FormFacts{Forms::key, Forms::kind, RegisterFieldsOf<Forms>()}...};
    static_assert(sizeof...(Forms) < 255, "positions are kept in a byte");

    // Every word's first accepting form, as its distance from the catch-all
    // at the end, so that a table of zeros sends every word there. Each form
    // marks the words it takes, from the last form to the first, so that a
    // word is left with the earliest form that takes it: the answer of
    // offering the word to each form in turn.
    static constexpr std::size_t last = sizeof...(Forms) - 1;
    using Table = std::array<std::uint8_t, 65536>;
    static void MarkAll(Table& table) {
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (Mark<std::tuple_element_t<last - I, std::tuple<Forms...>>>(table, last - I), ...);
        }
        (std::index_sequence_for<Forms...>{});
    }
    template <class Form>
    static void Mark(Table& table, std::size_t at) {
        const auto position = static_cast<std::uint8_t>(last - at);
        if constexpr (Form::kind != FormKind::kUnknown) {
            // The pattern fixes the bits of ones and zeros; the others are free.
            const std::uint16_t free = static_cast<std::uint16_t>(~FixedBits<Form>());
            if (Form::patternOnly && (free & (free + 1)) == 0) {
                // Free bits that are the low bits: one run of words.
                std::fill_n(table.begin() + Form::ones, free + 1, position);
                return;
            }
            std::uint16_t bits = 0;
            do {  // every subset of the free bits
                const std::uint16_t word = Form::ones | bits;
                if (Form::patternOnly || Form::Accepts(word)) table[word] = position;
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
        if constexpr (std::is_constructible_v<Form, std::uint32_t>) {
            return std::make_unique<Form>(branchMask);
        } else {
            return std::make_unique<Form>();
        }
    }
};

// Where two forms share words the earlier one wins: ser before ldi, the
// equal-register aliases before their base forms, ld/st Y and Z before ldd/std.
// clang-format off
using Registry = FormList<
    NopInstruction, BreakInstruction, ClcInstruction, ClhInstruction, CliInstruction, ClnInstruction, ClsInstruction, CltInstruction, ClvInstruction, ClzInstruction,  // 1-10
    EicallInstruction, EijmpInstruction, ElpmInstruction, IcallInstruction, IjmpInstruction, LpmInstruction, RetInstruction, RetiInstruction, SecInstruction, SehInstruction,  // 11-20
    SeiInstruction, SenInstruction, SesInstruction, SetInstruction, SevInstruction, SezInstruction, SleepInstruction, SpmInstruction, WdrInstruction, SerInstruction,  // 21-30
    ComInstruction, DecInstruction, ElpmZInstruction, ElpmZPlusInstruction, IncInstruction, LdXInstruction, LdXPlusInstruction, LdMinusXInstruction, LdYInstruction, LdYPlusInstruction,  // 31-40
    LdMinusYInstruction, LdZInstruction, LdZPlusInstruction, LdMinusZInstruction, LdsInstruction, LpmZInstruction, LpmZPlusInstruction, LsrInstruction, NegInstruction, PopInstruction,  // 41-50
    PushInstruction, RorInstruction, StXInstruction, StXPlusInstruction, StMinusXInstruction, StYInstruction, StYPlusInstruction, StMinusYInstruction, StZInstruction, StZPlusInstruction,  // 51-60
    StMinusZInstruction, StsInstruction, SwapInstruction, CallInstruction, FmulInstruction, FmulsInstruction, FmulsuInstruction, JmpInstruction, MulsuInstruction, AsrInstruction,  // 61-70
    BrshInstruction, BrloInstruction, BreqInstruction, BrgeInstruction, BrhcInstruction, BrhsInstruction, BridInstruction, BrieInstruction, BrltInstruction, BrmiInstruction,  // 71-80
    BrneInstruction, BrplInstruction, BrtcInstruction, BrtsInstruction, BrvcInstruction, BrvsInstruction, AdiwInstruction, BldInstruction, BstInstruction, CbiInstruction,  // 81-90
    MovwInstruction, MulsInstruction, SbiInstruction, SbicInstruction, SbisInstruction, SbiwInstruction, SbrcInstruction, SbrsInstruction, LslInstruction, RolInstruction,  // 91-100
    TstInstruction, AdcInstruction, AddInstruction, AndInstruction, ClrInstruction, CpInstruction, CpcInstruction, CpseInstruction, EorInstruction, MovInstruction,  // 101-110
    MulInstruction, OrInstruction, SbcInstruction, SubInstruction, InInstruction, LddYInstruction, LddZInstruction, OutInstruction, StdYInstruction, StdZInstruction,  // 111-120
    AndiInstruction, CpiInstruction, LdiInstruction, OriInstruction, RcallInstruction, RjmpInstruction, SbciInstruction, SubiInstruction, UnknownInstruction  // 121-129
>;

// The forms only some cores have, tried before the registry on the parts that
// have them; the catch-all ends the list and means none of them.
using OptionalRegistry = FormList<
    LdsReducedInstruction, StsReducedInstruction, DesInstruction, XchInstruction, LasInstruction, LacInstruction, LatInstruction, SpmZPlusInstruction, UnknownInstruction  // 1-9
>;
// clang-format on

// The facts of both lists in position order: the registry's, then the optional
// forms' without their catch-all.
constexpr auto allFacts = [] {
    std::array<FormFacts, Registry::facts.size() + OptionalRegistry::last> all{};
    std::copy(Registry::facts.begin(), Registry::facts.end(), all.begin());
    std::copy_n(OptionalRegistry::facts.begin(), OptionalRegistry::last,
                all.begin() + Registry::facts.size());
    return all;
}();
static_assert(allFacts.size() < 255, "positions are kept in a byte");

}  // namespace

DecoderList CreateDecoders(std::uint32_t branchMask, const DecodeContext& context) {
    DecoderList decoders;
    Registry::AppendTo(decoders, branchMask);
    for (const auto& decoder : decoders) decoder->UseContext(context);
    return decoders;
}

DecoderList CreateAllDecoders(std::uint32_t branchMask, const DecodeContext& context) {
    DecoderList decoders = CreateDecoders(branchMask, context);
    OptionalRegistry::AppendTo(decoders, branchMask);
    decoders.pop_back();  // the catch-all is the registry's
    for (const auto& decoder : decoders) decoder->UseContext(context);
    return decoders;
}

std::span<const FormFacts> Forms() {
    return allFacts;
}

std::size_t OptionalFormCount() {
    return OptionalRegistry::last;
}

namespace {

// The first accepting optional form of every word: marked at the first use.
const OptionalRegistry::Table& OptionalTable() {
    static OptionalRegistry::Table table;
    static const bool marked = (OptionalRegistry::MarkAll(table), true);
    (void)marked;
    return table;
}

}  // namespace

std::size_t FirstAcceptingOptionalForm(std::uint16_t word) {
    const std::size_t index = OptionalRegistry::last - OptionalTable()[word];
    return index == OptionalRegistry::last ? Forms().size() : Registry::facts.size() + index;
}

std::size_t FormPosition(std::string_view key) {
    const auto all = Forms();
    return static_cast<std::size_t>(
        std::find_if(all.begin(), all.end(), [&](const FormFacts& f) { return f.key == key; }) -
        all.begin());
}

std::size_t FirstAcceptingDecoder(std::uint16_t word) {
    static Registry::Table table;  // zeros until marked: no start-up cost to clear it
    static const bool marked = (Registry::MarkAll(table), true);
    (void)marked;
    return Registry::last - table[word];
}

std::bitset<256> FormPositions(std::string_view keys) {
    std::bitset<256> positions;
    while (!keys.empty()) {
        const std::size_t bar = std::min(keys.find('|'), keys.size());
        const std::size_t position = FormPosition(keys.substr(0, bar));
        if (position < positions.size()) positions.set(position);
        keys.remove_prefix(std::min(bar + 1, keys.size()));
    }
    return positions;
}

std::size_t FirstAcceptingForm(std::uint16_t word, const std::bitset<256>& optional) {
    // Both tables at once: this runs for every word of a part with optional forms.
    static const OptionalRegistry::Table& optionalTable = OptionalTable();
    if (const std::uint8_t mark = optionalTable[word]; mark != 0) {
        const std::size_t form = Registry::facts.size() + (OptionalRegistry::last - mark);
        if (optional.test(form)) return form;
    }
    return FirstAcceptingDecoder(word);
}
