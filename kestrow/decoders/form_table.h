// Every instruction form by name, in priority order: the first form that takes a
// word decodes it. The one list gives each form its id and the registry its order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

// The registry: every core's forms, ten a line, and the catch-all last.
// clang-format off
#define KESTROW_REGISTRY_FORMS(X)                                                              \
    X(Nop) X(Break) X(Clc) X(Clh) X(Cli) X(Cln) X(Cls) X(Clt) X(Clv) X(Clz)              /* 1-10 */    \
    X(Eicall) X(Eijmp) X(Elpm) X(Icall) X(Ijmp) X(Lpm) X(Ret) X(Reti) X(Sec) X(Seh)      /* 11-20 */   \
    X(Sei) X(Sen) X(Ses) X(Set) X(Sev) X(Sez) X(Sleep) X(Spm) X(Wdr) X(Ser)              /* 21-30 */   \
    X(Com) X(Dec) X(ElpmZ) X(ElpmZPlus) X(Inc) X(LdX) X(LdXPlus) X(LdMinusX) X(LdY) X(LdYPlus)  /* 31-40 */ \
    X(LdMinusY) X(LdZ) X(LdZPlus) X(LdMinusZ) X(Lds) X(LpmZ) X(LpmZPlus) X(Lsr) X(Neg) X(Pop)   /* 41-50 */ \
    X(Push) X(Ror) X(StX) X(StXPlus) X(StMinusX) X(StY) X(StYPlus) X(StMinusY) X(StZ) X(StZPlus) /* 51-60 */ \
    X(StMinusZ) X(Sts) X(Swap) X(Call) X(Fmul) X(Fmuls) X(Fmulsu) X(Jmp) X(Mulsu) X(Asr) /* 61-70 */   \
    X(Brsh) X(Brlo) X(Breq) X(Brge) X(Brhc) X(Brhs) X(Brid) X(Brie) X(Brlt) X(Brmi)      /* 71-80 */   \
    X(Brne) X(Brpl) X(Brtc) X(Brts) X(Brvc) X(Brvs) X(Adiw) X(Bld) X(Bst) X(Cbi)         /* 81-90 */   \
    X(Movw) X(Muls) X(Sbi) X(Sbic) X(Sbis) X(Sbiw) X(Sbrc) X(Sbrs) X(Lsl) X(Rol)         /* 91-100 */  \
    X(Tst) X(Adc) X(Add) X(And) X(Clr) X(Cp) X(Cpc) X(Cpse) X(Eor) X(Mov)                /* 101-110 */ \
    X(Mul) X(Or) X(Sbc) X(Sub) X(In) X(LddY) X(LddZ) X(Out) X(StdY) X(StdZ)              /* 111-120 */ \
    X(Andi) X(Cpi) X(Ldi) X(Ori) X(Rcall) X(Rjmp) X(Sbci) X(Subi) X(Unknown)             /* 121-129 */

// The forms only some cores have, tried before the registry on the parts that have
// them: the reduced core's one-word lds and sts, the XMEGA's DES round, its
// read-modify-write forms and spm Z+.
#define KESTROW_OPTIONAL_FORMS(X) \
    X(LdsReduced) X(StsReduced) X(Des) X(Xch) X(Las) X(Lac) X(Lat) X(SpmZPlus)            /* 1-8 */
// clang-format on

// A form by its name: kAdc for AdcInstruction.
enum class FormId : std::uint8_t {
#define KESTROW_FORM_ID(name) k##name,
    KESTROW_REGISTRY_FORMS(KESTROW_FORM_ID) KESTROW_OPTIONAL_FORMS(KESTROW_FORM_ID)
#undef KESTROW_FORM_ID
};

#define KESTROW_COUNT_FORM(name) +1
inline constexpr std::size_t registryFormCount = 0 KESTROW_REGISTRY_FORMS(KESTROW_COUNT_FORM);
inline constexpr std::size_t formCount =
    registryFormCount KESTROW_OPTIONAL_FORMS(KESTROW_COUNT_FORM);
#undef KESTROW_COUNT_FORM
static_assert(static_cast<std::size_t>(FormId::kUnknown) + 1 == registryFormCount,
              "the catch-all ends the registry");

// The names of the forms by id ("Adc").
inline constexpr std::array<const char*, formCount> formNames = {
#define KESTROW_FORM_NAME(name) #name,
    KESTROW_REGISTRY_FORMS(KESTROW_FORM_NAME) KESTROW_OPTIONAL_FORMS(KESTROW_FORM_NAME)
#undef KESTROW_FORM_NAME
};

constexpr bool IsOptionalForm(FormId id) {
    return static_cast<std::size_t>(id) >= registryFormCount;
}

// A set of forms, as a part's row lists those it lacks.
class FormSet {
public:
    constexpr FormSet() = default;
    constexpr FormSet(std::initializer_list<FormId> ids) {
        for (const FormId id : ids) set(id);
    }
    constexpr bool test(FormId id) const {
        const auto n = static_cast<std::size_t>(id);
        return (bits_[n / 64] >> (n % 64) & 1) != 0;
    }
    constexpr void set(FormId id) {
        const auto n = static_cast<std::size_t>(id);
        bits_[n / 64] |= std::uint64_t{1} << (n % 64);
    }
    constexpr FormSet operator|(const FormSet& other) const {
        FormSet both = *this;
        for (std::size_t i = 0; i < bits_.size(); ++i) both.bits_[i] |= other.bits_[i];
        return both;
    }
    constexpr bool any() const { return (bits_[0] | bits_[1] | bits_[2]) != 0; }
    constexpr bool operator==(const FormSet&) const = default;

private:
    std::array<std::uint64_t, 3> bits_{};
    static_assert(formCount <= 3 * 64);
};
