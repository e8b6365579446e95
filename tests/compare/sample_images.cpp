// Writes the HEX files (and a few S-record files) on which .ci/compare-windows runs the
// Linux and the Windows programs: every instruction word, pseudo-random code, images with
// an EEPROM block or records in any order, and malformed files, among them the bytes a C
// library's text mode would change (CR LF, a lone CR, Ctrl-Z).
//
// Usage: kestrow_sample_images DIRECTORY
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "support/hex_file.h"

using test_support::Bytes;
using test_support::HexFile;
using test_support::HexRecord;

namespace {

struct Sample {
    std::string name;
    std::string text;
};

const std::string kEnd = HexRecord(0, 0x01, {});

// `count` words from `first` on, one after another.
std::vector<std::uint16_t> Run(unsigned first, unsigned count) {
    std::vector<std::uint16_t> words;
    for (unsigned w = first; w < first + count; ++w) words.push_back(static_cast<std::uint16_t>(w));
    return words;
}

std::vector<std::uint8_t> RandomBytes(unsigned count, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes;
    for (unsigned i = 0; i < count; ++i) bytes.push_back(static_cast<std::uint8_t>(random()));
    return bytes;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

std::vector<Sample> Samples() {
    std::vector<Sample> samples;
    // All 65536 words, 4096 an image: the flash of the AT90S8515, and all kestrow16 lists.
    for (unsigned part = 0; part < 16; ++part) {
        char name[32];
        std::snprintf(name, sizeof name, "words-%X.hex", part);
        samples.push_back({name, HexFile(Bytes(Run(part * 4096, 4096)))});
    }
    // Pseudo-random code: branches, jumps and calls everywhere, in both directions.
    for (const unsigned seed : {1u, 2u, 3u})
        samples.push_back(
            {"random-" + std::to_string(seed) + ".hex", HexFile(RandomBytes(16384, seed))});
    const std::string code = HexFile(RandomBytes(64, 4));
    samples.insert(samples.end(),
                   {
                       // Beyond either device's flash: an EEPROM block after the code.
                       {"eeprom-block.hex", HexFile(RandomBytes(16384 + 600, 5))},
                       {"odd-length.hex", HexFile({0x0E, 0x94, 0x34, 0x12, 0x08})},
                       {"out-of-order.hex", HexFile(Bytes({0x9508, 0xCFFF}), 0x0200) + code},
                       {"segment-and-linear-records.hex",
                        HexRecord(0, 0x02, {0x00, 0x20}) + code.substr(0, 44) +
                            HexRecord(0, 0x04, {0x00, 0x00}) + code},
                       {"lower-case.hex", Replaced(Replaced(code, "A", "a"), "F", "f")},
                       {"crlf.hex", Replaced(code, "\n", "\r\n")},
                       {"no-end-record.hex", code.substr(0, code.size() - kEnd.size())},
                       {"data-after-the-end.hex", code + HexFile({0x11, 0x22})},
                       // Malformed, each in one way.
                       {"empty.hex", ""},
                       {"only-the-end.hex", kEnd},
                       {"bad-checksum.hex", ":0100000001FF\n" + kEnd},
                       {"bad-character.hex", ":10000000zz\n" + kEnd},
                       {"length-error.hex", ":1\n" + kEnd},
                       {"no-colon.hex", "hello\n" + kEnd},
                       {"nul-byte.hex", std::string(":00\0"
                                                    "000001FF\n",
                                                    13)},
                       {"high-byte.hex", ":00000001FF\xC3\n"},
                       {"too-far.hex", HexRecord(0, 0x04, {0x00, 0x02}) + code},
                       {"cut-short.hex", code.substr(0, 30)},
                       {"long-line.hex", ":" + std::string(100000, '0') + "\n" + kEnd},
                       // What a text-mode read would take apart.
                       {"ctrl-z-at-the-end.hex", code + "\x1A"},
                       {"ctrl-z-inside.hex", code.substr(0, 44) + "\x1A" + code.substr(44)},
                       {"lone-cr.hex", Replaced(code, "\n", "\r")},
                       {"double-cr.hex", Replaced(code, "\n", "\r\r\n")},
                       {"cr-inside-a-line.hex", ":0000\r0001FF\n"},
                       // S-records: sound with CR LF line ends, then malformed.
                       {"crlf.srec",
                        "S00A00006B657374726F77E6\r\nS10B000000E205B9259AFFCFC7\r\nS9030000FC\r\n"},
                       {"bad-checksum.srec", "S10B000000E205B9259AFFCFC8\n"},
                       {"ctrl-z-at-the-end.srec", "S10B000000E205B9259AFFCFC7\n\x1A"},
                   });
    return samples;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    for (const Sample& sample : Samples()) {
        const std::string file = (dir / sample.name).string();
        std::FILE* out = std::fopen(file.c_str(), "wb");
        if (!out ||
            std::fwrite(sample.text.data(), 1, sample.text.size(), out) != sample.text.size() ||
            std::fclose(out) != 0) {
            std::fprintf(stderr, "cannot write %s\n", file.c_str());
            return 1;
        }
    }
    return 0;
}
