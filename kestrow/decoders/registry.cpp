#include "registry.h"

#include <array>
#include <type_traits>

#include "bit_forms.h"
#include "flow_forms.h"
#include "immediate_forms.h"
#include "multiply_forms.h"
#include "register_forms.h"
#include "transfer_forms.h"

bool UnknownInstruction::Decode(std::int32_t& address, WordPointer& word) {
    detail::Format<format>(text, std::tuple{}, address, ReadWord(word));
    return true;
}

namespace {

template <class... Forms>
struct FormList {
    static void AppendTo(DecoderList& decoders, std::uint16_t branchMask) {
        // The comma fold runs left to right: creation order is list order.
        (decoders.push_back(Create<Forms>(branchMask)), ...);
    }
    static constexpr std::array<std::string_view, sizeof...(Forms)> keys = {Forms::key...};

    static std::size_t FirstAccepting(std::uint16_t word) {
        std::size_t position = 0;
        // Stops at the first form that accepts; UnknownInstruction accepts all.
        ((Forms::Accepts(word) || (++position, false)) || ...);
        return position;
    }
    template <class Form>
    static std::unique_ptr<Instruction> Create(std::uint16_t branchMask) {
        if constexpr (std::is_constructible_v<Form, std::uint16_t>) {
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
// clang-format on

}  // namespace

DecoderList CreateDecoders(std::uint16_t branchMask, const DecodeContext& context) {
    DecoderList decoders;
    Registry::AppendTo(decoders, branchMask);
    for (const auto& decoder : decoders) decoder->UseContext(context);
    return decoders;
}

std::span<const std::string_view> FormKeys() {
    return Registry::keys;
}

std::size_t FirstAcceptingDecoder(std::uint16_t word) {
    return Registry::FirstAccepting(word);
}
