#include "command_line.h"

#include <cstddef>

namespace {

bool IsOption(const std::string& argument) {
    return argument.size() > 1 && argument[0] == '-';
}

// The device letter: m or M (MEGA, mega, ...) is the ATmega161, anything else
// the AT90S8515; only the first character counts.
const Part& DeviceLetterPart(const std::string& device) {
    return (device.c_str()[0] | 0x20) == 'm' ? Atmega161() : At90s8515();
}

struct Options {
    bool help = false, version = false, listParts = false, roundTrip = false;
    bool partGiven = false;
    std::string partName;
    std::vector<std::string> positional;
    std::string error;  // the first fault, empty when none
};

// GNU style, options first: "-p PART", "-pPART", "--part PART", "--part=PART";
// "--" ends the options, "-" is the file name of standard input.
Options ParseOptions(const std::vector<std::string>& arguments) {
    Options o;
    std::size_t i = 0;
    const auto value = [&](const std::string& option, std::string inline_value,
                           bool hasInline) -> std::string {
        if (hasInline) return inline_value;
        if (i + 1 < arguments.size()) return arguments[++i];
        o.error = "option '" + option + "' needs a PART";
        return "";
    };
    for (; i < arguments.size() && o.error.empty(); ++i) {
        const std::string& a = arguments[i];
        if (a == "--") {
            ++i;
            break;
        }
        if (!IsOption(a)) break;
        if (a.starts_with("--")) {
            const std::size_t equals = a.find('=');
            const std::string name = a.substr(0, equals);
            const bool hasValue = equals != std::string::npos;
            if (name == "--part") {
                o.partName = value(name, hasValue ? a.substr(equals + 1) : "", hasValue);
                o.partGiven = true;
            } else if (hasValue &&
                       (name == "--help" || name == "--version" || name == "--list-parts")) {
                o.error = "option '" + name + "' takes no value";
            } else if (name == "--help") {
                o.help = true;
            } else if (name == "--version") {
                o.version = true;
            } else if (name == "--list-parts") {
                o.listParts = true;
            } else if (name == "--round-trip") {
                o.roundTrip = true;
            } else {
                o.error = "unknown option '" + name + "'";
            }
            continue;
        }
        for (std::size_t j = 1; j < a.size() && o.error.empty(); ++j) {
            if (a[j] == 'p') {
                o.partName = value("-p", a.substr(j + 1), j + 1 < a.size());
                o.partGiven = true;
                break;
            }
            if (a[j] == 'h') {
                o.help = true;
            } else if (a[j] == 'V') {
                o.version = true;
            } else if (a[j] == 'r') {
                o.roundTrip = true;
            } else {
                o.error = std::string("unknown option '-") + a[j] + "'";
            }
        }
    }
    if (o.error.empty()) o.positional.assign(arguments.begin() + i, arguments.end());
    return o;
}

std::string UnknownPart(const std::string& name) {
    std::string message = "unknown part '" + name + "'";
    const std::vector<const Part*> nearest = NearestParts(name, 3);
    for (std::size_t i = 0; i < nearest.size(); ++i)
        message += std::string(i == 0 ? "; did you mean " : ", ") + nearest[i]->name;
    if (!nearest.empty()) message += "?";
    return message + " (kestrow --list-parts lists the parts it knows)";
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    if (arguments.size() == 2 && !arguments[0].starts_with('-') && !arguments[1].starts_with('-')) {
        line.action = CommandLine::Action::kList;
        line.historic = true;
        line.hexFile = arguments[0];
        line.part = &DeviceLetterPart(arguments[1]);
        return line;
    }

    const Options o = ParseOptions(arguments);
    std::string error = o.error;
    if (error.empty() && !(o.help || o.version || o.listParts)) {
        const std::size_t wanted = o.partGiven ? 1 : 2;
        if (o.positional.empty()) {
            error = "no HEXFILE given";
        } else if (o.partGiven && o.positional.size() == 2) {
            error = "give either -p PART or a DEVICE letter, not both";
        } else if (o.positional.size() < wanted) {
            error = "no DEVICE given: a letter (F or M) after HEXFILE, or -p PART before it";
        } else if (o.positional.size() > wanted) {
            error = "too many arguments";
        }
    }
    if (!error.empty()) {
        // Where the historic program printed its usage text, it still does.
        line.action =
            arguments.size() == 2 ? CommandLine::Action::kUsageError : CommandLine::Action::kUsage;
        line.error = error;
        return line;
    }
    if (o.help) {
        line.action = CommandLine::Action::kHelp;
    } else if (o.version) {
        line.action = CommandLine::Action::kVersion;
    } else if (o.listParts) {
        line.action = CommandLine::Action::kListParts;
    } else if (o.partGiven && !(line.part = FindPart(o.partName))) {
        line.action = CommandLine::Action::kFailure;
        line.error = UnknownPart(o.partName);
    } else {
        line.action = CommandLine::Action::kList;
        line.roundTrip = o.roundTrip;
        line.hexFile = o.positional[0];
        if (!o.partGiven) line.part = &DeviceLetterPart(o.positional[1]);
    }
    return line;
}
