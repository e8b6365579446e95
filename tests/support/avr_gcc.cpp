#include "avr_gcc.h"

#include <cstdio>
#include <sstream>

#include "process.h"
#include "tools.h"

namespace test_support {

BuiltImage BuildImage(const TempDir& dir, const std::string& source, const std::string& mcu,
                      const std::vector<std::string>& flags) {
    BuiltImage image;
    const std::string gcc = FindTool("avr-gcc"), objcopy = FindTool("avr-objcopy");
    const std::string elf = dir.Path(mcu + ".elf");
    std::vector<std::string> compile = {gcc, "-mmcu=" + mcu, "-Os", "-o", elf, source};
    compile.insert(compile.end(), flags.begin(), flags.end());
    const RunResult built = RunProgram(compile);
    if (built.status != 0) {
        image.error = "avr-gcc failed: " + built.out + built.err;
        return image;
    }
    image.combined = dir.Path(mcu + ".hex");
    image.flash = dir.Path(mcu + ".flash.hex");
    image.eeprom = dir.Path(mcu + ".eep.hex");
    image.srecord = dir.Path(mcu + ".srec");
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
        const std::size_t at = line.rfind("\t; ");
        unsigned address = 0, first = 0, second = 0;
        const int n = at == std::string::npos ? 0
                                              : std::sscanf(line.c_str() + at, "\t; %4x %4x %4x",
                                                            &address, &first, &second);
        if (n >= 2) words[address] = static_cast<std::uint16_t>(first);
        if (n == 3) words[address + 1] = static_cast<std::uint16_t>(second);
    }
    return words;
}

std::vector<std::uint8_t> DataBytes(const std::string& listing) {
    std::vector<std::uint8_t> bytes;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("\t.db  ", 0) != 0) continue;
        std::istringstream row(line.substr(6));
        for (std::string byte; std::getline(row, byte, ',');)
            bytes.push_back(static_cast<std::uint8_t>(std::stoul(byte, nullptr, 16)));
    }
    return bytes;
}

}  // namespace test_support
