// --cycles adds comments only: with -r the listing still assembles to the very
// image, through avra and through avr-gcc, on a part of each core.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assemble.h"
#include "device.h"
#include "support.h"
#include "support/avr_gcc.h"

using namespace test_support;

TEST(CyclesRoundTrip, BothAssemblersTakeTheTimedListing) {
    REQUIRE_TOOL(gcc, "avr-gcc");
    // The atmega2560 build passes -DLARGE_TABLES, which puts code above 128 KiB, so timed lines
    // with far addresses are assembled too.
    const struct {
        const char* mcu;
        const char* part;
        std::vector<std::string> flags;
    } builds[] = {
        {"atmega328p", "m328p", {}},
        {"atmega2560", "m2560", {"-DLARGE_TABLES"}},
        {"atxmega128a4u", "x128a4u", {}},
        {"attiny10", "t10", {}},
    };
    for (const auto& b : builds) {
        SCOPED_TRACE(b.mcu);
        TempDir dir;
        const BuiltImage image =
            BuildImage(dir, std::string(KESTROW_TEST_IMAGES) + "/family_mix.c", b.mcu, b.flags);
        // A failed build ends the whole test here, so the parts after it are not tried.
        ASSERT_EQ(image.error, "");
        const Part& part = *FindPart(b.part);
        for (const auto& options : {std::vector<std::string>{"-r", "--cycles", "-p", b.part, "HEX"},
                                    {"-r", "--plain", "--cycles", "-p", b.part, "HEX"}}) {
            // Element 1 is what tells the two runs apart: "--cycles" for the readable listing,
            // "--plain" for the other.
            SCOPED_TRACE(options[1]);
            // flashWords counts 16-bit words and the helper takes bytes, so 512 words become 1024.
            ExpectGnuRoundTrip(b.mcu, image.combined, options, 2 * part.flashWords);
            // The avr-gcc check has already run, so a part avra lacks skips only the second
            // assembler.
            if (!part.avraKnows) continue;
            REQUIRE_TOOL(avra, "avra");
            ExpectRoundTrip(avra, image.combined, options, 2 * part.flashWords);
        }
    }
}
