/*
 * Runs the avr-gcc tools to make test images and turns listing text into maps and bytes that a
 * test can compare. BuildImage links one ELF file and derives the HEX and S-record files from it.
 * ObjdumpInstructions disassembles such an ELF file, and ListedInstructions reads a kestrow
 * listing into a map of the same shape, keyed by word address. Lines that do not have the expected
 * form are passed over without an error, so a change of format shows up as missing entries.
 */
#include "avr_gcc.h"

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>

#include "process.h"
#include "tools.h"

namespace test_support {

BuiltImage BuildImage(const TempDir& dir, const std::string& source, const std::string& mcu,
                      const std::vector<std::string>& flags) {
    BuiltImage image;
    const std::string gcc = FindTool("avr-gcc"), objcopy = FindTool("avr-objcopy");
    const std::string elf = image.elf = dir.Path(mcu + ".elf");
    // The source stands before the further flags, because the linker resolves libraries from left
    // to right: a -lm among the flags must follow the code that uses it. A later -O option also
    // overrides -Os.
    std::vector<std::string> compile = {gcc, "-mmcu=" + mcu, "-Os", "-o", elf, source};
    compile.insert(compile.end(), flags.begin(), flags.end());
    const RunResult built = RunProgram(compile);
    if (built.status != 0) {
        // image.elf is already set here, so a caller has to test `error`, not the paths, to learn
        // whether the build worked.
        image.error = "avr-gcc failed: " + built.out + built.err;
        return image;
    }
    image.combined = dir.Path(mcu + ".hex");
    image.flash = dir.Path(mcu + ".flash.hex");
    image.eeprom = dir.Path(mcu + ".eep.hex");
    image.srecord = dir.Path(mcu + ".srec");
    // Each copy starts from the ELF file, so their order does not matter. -R drops the EEPROM
    // section and -j keeps nothing else; the changed load address moves that section from 0x810000
    // down to 0.
    const std::vector<std::vector<std::string>> copies = {
        {objcopy, "-O", "ihex", elf, image.combined},
        {objcopy, "-O", "srec", elf, image.srecord},
        {objcopy, "-O", "ihex", "-R", ".eeprom", elf, image.flash},
        {objcopy, "-O", "ihex", "-j", ".eeprom", "--change-section-lma", ".eeprom=0", elf,
         image.eeprom},
    };
    for (const auto& copy : copies) {
        const RunResult run = RunProgram(copy);
        if (run.status != 0) {
            image.error = "avr-objcopy failed: " + run.err;
            return image;
        }
    }
    return image;
}

std::map<unsigned, std::uint16_t> CommentWords(const std::string& listing) {
    std::map<unsigned, std::uint16_t> words;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        // The last "\t; " on the line starts the comment. sscanf's count tells the forms apart: ";
        // 0012 CFFD" gives 2 and stores 0xCFFD at 0x12, while a third field is the second word of
        // a long instruction and goes to the next address.
        const std::size_t at = line.rfind("\t; ");
        unsigned address = 0, first = 0, second = 0;
        const int n = at == std::string::npos ? 0
                                              : std::sscanf(line.c_str() + at, "\t; %x %4x %4x",
                                                            &address, &first, &second);
        if (n >= 2) words[address] = static_cast<std::uint16_t>(first);
        if (n == 3) words[address + 1] = static_cast<std::uint16_t>(second);
    }
    return words;
}

namespace {

std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::map<unsigned, ShownInstruction> ObjdumpInstructions(const std::string& elf) {
    std::map<unsigned, ShownInstruction> shown;
    // -z makes avr-objdump print runs of zeros, which it would otherwise shorten to "...", leaving
    // those addresses out of the map.
    const RunResult run = RunProgram({FindTool("avr-objdump"), "-d", "-z", elf});
    // "   24b32:\tc4 ed       \tldi\tr28, 0xD4\t; 212"
    static const std::regex line(
        R"(^\s*([0-9a-f]+):\t((?:[0-9a-f]{2} )+)\s*\t(\S+)\t?([^;]*)(?:;\s*(\S+))?)");
    std::istringstream lines(run.out);
    for (std::string text; std::getline(lines, text);) {
        std::smatch m;
        if (!std::regex_search(text, m, line)) continue;
        ShownInstruction i;
        i.mnemonic = m[3];
        i.operands = Trimmed(m[4]);
        // Each byte takes three characters, two digits and a blank: "c4 ed " is 6 / 3 / 2 = 1
        // word, and four bytes give 12 / 3 / 2 = 2.
        i.words = static_cast<unsigned>(m[2].length() / 3 / 2);
        // Destinations are byte addresses: an operand of jmp and call, the
        // comment of relative forms (".+4 ; 0x68").
        const std::string comment = m[5];
        // With operand ".+4" and comment "0x68" the destination is word 0x34. The leading dot is
        // required so that a comment on a plain value, such as the 212 after ldi, is not taken for
        // an address.
        if (!i.operands.empty() && (i.operands[0] == '.') && comment.rfind("0x", 0) == 0) {
            i.destination = std::strtol(comment.c_str(), nullptr, 16) / 2;
        } else if (i.mnemonic == "jmp" || i.mnemonic == "call") {
            i.destination = std::strtol(i.operands.c_str(), nullptr, 16) / 2;
        }
        // The address column counts bytes too: 24b32 becomes the key 0x12599.
        shown[static_cast<unsigned>(std::stoul(m[1], nullptr, 16) / 2)] = i;
    }
    return shown;
}

// Addresses in a listing already count words, so nothing is halved here, unlike in
// ObjdumpInstructions.
std::map<unsigned, ShownInstruction> ListedInstructions(const std::string& listing) {
    std::map<unsigned, ShownInstruction> shown;
    // "avr0012:\trjmp\tavr0010\t\t; 0012 CFFD" or "\t\tnop\t\t\t\t; 0013 0000"
    static const std::regex line(
        R"(^(?:\w+:)?\t+([a-z.]+)\t*([^;]*?)\t*; ([0-9A-F]+) [0-9A-F]{4}( [0-9A-F]{4})?$)");
    std::istringstream lines(listing);
    for (std::string text; std::getline(lines, text);) {
        std::smatch m;
        if (!std::regex_search(text, m, line)) continue;
        ShownInstruction i;
        i.mnemonic = m[1];
        i.operands = Trimmed(m[2]);
        i.words = m[4].matched ? 2 : 1;
        static const std::regex label(R"(^(?:avr|sub)([0-9A-F]+)$)");
        std::smatch l;
        // The digits of a label are its hexadecimal word address, so "avr0010" gives 16. The whole
        // operand text must be the label; otherwise the destination stays -1.
        if (std::regex_match(i.operands, l, label)) i.destination = std::stol(l[1], nullptr, 16);
        shown[static_cast<unsigned>(std::stoul(m[3], nullptr, 16))] = i;
    }
    return shown;
}

std::vector<std::uint8_t> DataBytes(const std::string& listing) {
    std::vector<std::uint8_t> bytes;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        // The prefix must match exactly, with both blanks, and its six characters are what
        // substr(6) cuts off. std::stoul then skips blanks before a number and throws on a field
        // that does not start with one.
        if (line.rfind("\t.db  ", 0) != 0) continue;
        std::istringstream row(line.substr(6));
        for (std::string byte; std::getline(row, byte, ',');)
            bytes.push_back(static_cast<std::uint8_t>(std::stoul(byte, nullptr, 16)));
    }
    return bytes;
}

}  // namespace test_support
