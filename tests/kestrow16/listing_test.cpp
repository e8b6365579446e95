// Whole listings: the header, the column layout, labels from the first pass, the listing
// limit of 4096 words and the footer.
#include <gtest/gtest.h>

#include <string>

#include "kestrow16_helpers.h"

namespace {

using k16::kEndRecord;
using k16::Listing;
using k16::Nops;
using k16::Row;
using k16::Row2;
using k16::Words;

TEST(Listing, ASmallProgramWithForwardAndBackwardLabels) {
    const test_support::RunResult run = k16::ListHex(
        Words(0, {0xC002, 0x9508, 0x0000, 0xE0F5, 0x2F0F, 0x9180, 0x0060, 0xF7E1, 0x940C}) +
        kEndRecord);
    EXPECT_EQ(run.out,
              "\t  ; Kestrow v1.30\n"
              "\t  ;\n"
              "         .cseg\n"
              "         .org\t0\n"
              "\n"
              "          rjmp   avr0003      ; 0000 C002\n"
              "          ret                 ; 0001 9508\n"
              "          nop                 ; 0002 0000\n"
              "avr0003:  ldi    ZH, 0x05     ; 0003 E0F5\n"
              "avr0004:  mov    r16, ZH      ; 0004 2F0F\n"
              "          lds    r24, 0x0060  ; 0005 9180 0060\n"
              "           brne  avr0004      ; 0007 F7E1\n"
              "                              ; 0008 940C\n"
              "\n"
              "         .exit");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
}

TEST(Listing, AnEmptyImageGivesHeaderAndFooter) {
    const test_support::RunResult run = k16::ListHex(kEndRecord);
    EXPECT_EQ(run.out,
              "\t  ; Kestrow v1.30\n\t  ;\n         .cseg\n         .org\t0\n\n"
              "\n         .exit");
    EXPECT_EQ(run.status, 0);
}

// Forward and backward targets are labelled alike, two jumps to one word give one label,
// a wrapped target and the second word of lds are referenced but never labelled.
TEST(Listing, LabelsFromBothDirections) {
    const test_support::RunResult run =
        k16::ListHex(Words(0, {0xC002, 0xC001, 0xC800, 0xCFFC, 0x9000, 0x0005, 0xF3F1}));
    EXPECT_EQ(run.out, Listing("avr0000:  rjmp   avr0003      ; 0000 C002\n"
                               "          rjmp   avr0003      ; 0001 C001\n"
                               "          rjmp   avrF803      ; 0002 C800\n"
                               "avr0003:  rjmp   avr0000      ; 0003 CFFC\n"
                               "          lds    r0, 0x0005   ; 0004 9000 0005\n"
                               "           breq  avr0005      ; 0006 F3F1\n"));
}

// Word 4095 is the last one the bitmap holds; 4096 is printed but gets no label.
TEST(Listing, TargetsAtTheEdgeOfTheBitmap) {
    const test_support::RunResult run = k16::ListHex(Words(0x0FFE, {0xC000, 0xC000}));
    EXPECT_EQ(run.out, Listing(Nops(0, 0x0FFE) + Row(0x0FFE, "rjmp   avr0FFF", 0xC000) +
                               Row(0x0FFF, "rjmp   avr1000", 0xC000, true)));
}

// Targets of exactly word 4096 from inside the image: printed, never labelled, and the
// listing goes on with the next word as usual.
TEST(Listing, TargetsOfWord4096FromInsideTheImage) {
    const test_support::RunResult run =
        k16::ListHex(Words(0x0800, {0xC7FF, 0xD7FE, 0x9508}) + kEndRecord);
    EXPECT_EQ(run.out,
              Listing(Nops(0, 0x0800) + Row(0x0800, "rjmp   avr1000", 0xC7FF) +
                      Row(0x0801, "rcall  avr1000", 0xD7FE) + Row(0x0802, "ret    ", 0x9508)));
}

// The listing stops at word 4095, yet an lds there still shows word 4096.
TEST(Listing, StopsAtWord4095) {
    const test_support::RunResult run =
        k16::ListHex(Words(0x0FFF, {0x9000, 0x0060, 0x9508}) + kEndRecord);
    EXPECT_EQ(run.out,
              Listing(Nops(0, 0x0FFF) + Row2(0x0FFF, "lds    r0, 0x0060", 0x9000, 0x0060)));
}

// An lds in the last loaded word takes its address from the image beyond it: 0000.
TEST(Listing, SecondWordBeyondTheLoadedWords) {
    const test_support::RunResult run = k16::ListHex(Words(0, {0x9000}) + kEndRecord);
    EXPECT_EQ(run.out, Listing(Row2(0, "lds    r0, 0x0000", 0x9000, 0x0000)));
}

}  // namespace
