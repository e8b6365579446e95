/*
 * Finds the part that an input names for itself and checks a part already chosen against it. Both
 * functions look the device text up with FindPart and keep no state between calls: PartNamedBy
 * returns a part or the reason there is none, PartContradicts a message or nothing. Neither
 * prints; the caller gets the text to report.
 */
#include "input_device.h"

#include "command_line.h"

namespace {

constexpr char noteName[] = "the device note (.note.gnu.avr.deviceinfo)";

}  // namespace

InputDevice PartNamedBy(const Input& input) {
    const Source& source = input.source();
    // Where the format is not known (a file that does not open), the
    // command line lacks the part as it always did.
    if (input.format() != InputFormat::kElf) return {nullptr, noDeviceGiven, true};
    if (!input.fault().empty()) return {nullptr, input.fault(), false};
    const std::string device = input.device();
    // Adding 4 skips "the " at the front of noteName, so the message reads "has no device note
    // (...)".
    if (device.empty())
        return {nullptr,
                source.Shown() + " has no " + std::string(noteName + 4) +
                    " that names its part; give it with -p PART",
                false};
    if (const Part* part = FindPart(device)) return {part, "", false};
    return {nullptr,
            std::string(noteName) + " of " + source.Shown() + " names the '" + device +
                "', a part kestrow does not know (kestrow --list-parts lists the parts it knows)",
            false};
}

std::optional<std::string> PartContradicts(const Part& part, const Input& input) {
    const Source& source = input.source();
    const std::string device = input.device();
    if (device.empty()) return std::nullopt;
    const Part* named = FindPart(device);
    // Compares addresses, not names, so `part` must be the very object FindPart returns; a copy
    // would count as a contradiction. An unknown device gives null, which never matches, and the
    // message then quotes the device text itself.
    if (named == &part) return std::nullopt;
    return std::string("the part asked for, the ") + part.name + ", is not the " +
           (named ? named->name : device.c_str()) + " that " + noteName + " of " + source.Shown() +
           " names";
}
