/*
 * Turns the argument list into a CommandLine that says what the program is to do. Arguments of
 * which none starts with '-' take the historic path, where their count alone decides between
 * listing and the usage text. Others go through ParseOptions, which fills an Options from
 * optionTable and stops at the first fault. ParseCommandLine then checks the number of file names,
 * picks one action and copies the options into the settings that Disassembler reads. Faults travel
 * as text in `error`; nothing is printed here.
 */
#include "command_line.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>

// A const array has internal linkage by itself; the extern declaration in command_line.h is what
// lets other files link to this one.
const char noDeviceGiven[] =
    "no DEVICE given: a letter (F or M) after HEXFILE, or -p PART before it";

namespace {

bool IsOption(const std::string& argument) {
    // A lone "-" is a file name and must land among the positional arguments, hence the size test.
    return argument.size() > 1 && argument[0] == '-';
}
// What no DEVICE of the historic form is: "-" and options alike.
bool IsOptionLike(const std::string& argument) {
    return argument.starts_with('-');
}

// The device letter: m or M (MEGA, mega, ...) is the ATmega161, anything else
// the AT90S8515; only the first character counts.
const Part& DeviceLetterPart(const std::string& device) {
    // Setting bit 0x20 folds case: 'M' is 0x4D and becomes 0x6D, 'm'. An empty device reads the
    // terminating zero, becomes 0x20 and so selects the AT90S8515.
    return (device.c_str()[0] | 0x20) == 'm' ? Atmega161() : At90s8515();
}

struct Options {
    bool help = false, version = false, listParts = false, roundTrip = false, plain = false;
    bool cycles = false;
    bool partGiven = false;
    std::string partName;
    // Null after an unknown --syntax value; `error` is set with it, and ParseCommandLine returns
    // before it copies the pointer.
    const Syntax* syntax = &AvraSyntax();
    std::optional<InputFormat> inputFormat;
    std::string symbolFile;
    std::vector<std::string> positional;
    std::string error;  // the first fault, empty when none
};

struct OptionEntry {
    const char* name;       // the long name without "--"
    char letter;            // the short name, 0 for none
    const char* valueName;  // what its value is called; null when it takes none
    // Takes the option with its value; a fault in the value is put in o.error.
    void (*set)(Options& o, const std::string& value);
};

// ParseOptions uses the index from MatchLongOption directly on this table. The lambdas must stay
// without captures to convert to the function pointer `set`. A repeated option overwrites its
// earlier value.
constexpr OptionEntry optionTable[] = {
    {"part", 'p', "PART",
     [](Options& o, const std::string& v) {
         o.partName = v;
         o.partGiven = true;
     }},
    {"input-format", 'i', "FORMAT",
     [](Options& o, const std::string& v) {
         o.inputFormat = InputFormatNamed(v);
         if (!o.inputFormat)
             o.error =
                 "unknown input format '" + v + "'; the formats are ihex, srec, binary and elf";
     }},
    {"symbols", 0, "FILE", [](Options& o, const std::string& v) { o.symbolFile = v; }},
    {"round-trip", 'r', nullptr, [](Options& o, const std::string&) { o.roundTrip = true; }},
    {"plain", 0, nullptr, [](Options& o, const std::string&) { o.plain = true; }},
    {"syntax", 's', "SYNTAX",
     [](Options& o, const std::string& v) {
         o.syntax = FindSyntax(v);
         if (!o.syntax) o.error = "unknown syntax '" + v + "': avra or gnu";
     }},
    {"list-parts", 0, nullptr, [](Options& o, const std::string&) { o.listParts = true; }},
    {"help", 'h', nullptr, [](Options& o, const std::string&) { o.help = true; }},
    {"version", 'V', nullptr, [](Options& o, const std::string&) { o.version = true; }},
    {"cycles", 0, nullptr, [](Options& o, const std::string&) { o.cycles = true; }},
};

const OptionEntry* ByLetter(char letter) {
    for (const OptionEntry& option : optionTable)
        if (option.letter == letter) return &option;
    return nullptr;
}

// GNU style: "-p PART", "-pPART", "--part PART", "--part=PART", any
// unambiguous prefix of a long name; options may follow the file names, as
// GNU programs take them, until "--" ends the options; "-" is the file name
// of standard input.
Options ParseOptions(const std::vector<std::string>& arguments) {
    std::vector<LongOptionName> longNames;
    // Same order as optionTable, so that match.index fits both.
    longNames.reserve(std::size(optionTable));
    for (const OptionEntry& option : optionTable) longNames.push_back({option.name});
    Options o;
    std::size_t i = 0;
    // The value of an option that takes one: the rest of its argument or the next one.
    const auto take = [&](const OptionEntry& option, const std::string& shown,
                          const std::string* inlineValue) {
        if (inlineValue) {
            option.set(o, *inlineValue);
        } else if (i + 1 < arguments.size()) {
            // Moves the shared index past the value, whatever it looks like: "-p -r" takes "-r" as
            // the part name. The loop's own ++i then goes on to the argument after it.
            option.set(o, arguments[++i]);
        } else {
            o.error = "option '" + shown + "' needs a " + option.valueName;
        }
    };
    // Ending at the first fault keeps a later argument from overwriting its message.
    for (; i < arguments.size() && o.error.empty(); ++i) {
        const std::string& a = arguments[i];
        if (a == "--") {
            o.positional.insert(o.positional.end(), arguments.begin() + i + 1, arguments.end());
            break;
        }
        if (!IsOption(a)) {
            o.positional.push_back(a);
            continue;
        }
        if (a.starts_with("--")) {
            const std::size_t equals = a.find('=');
            // With "--part=X" the '=' is at 6, so 4 characters from 2 give "part". Without '=' the
            // count is npos, which takes the rest. Only the first '=' splits, so a value may
            // contain more of them.
            const std::string typed =
                a.substr(2, equals == std::string::npos ? equals : equals - 2);
            const LongOptionMatch match = MatchLongOption(typed, longNames);
            if (!match.error.empty()) {
                o.error = match.error;
                continue;
            }
            const OptionEntry& option = optionTable[match.index];
            // Messages show the full name even where the user typed a prefix.
            const std::string shown = std::string("--") + option.name;
            const std::string value = equals == std::string::npos ? "" : a.substr(equals + 1);
            if (!option.valueName) {
                if (equals != std::string::npos) {
                    o.error = "option '" + shown + "' takes no value";
                } else {
                    option.set(o, "");
                }
            } else {
                // The pointer tells "--part=", an empty value, from "--part", which takes the next
                // argument.
                take(option, shown, equals == std::string::npos ? nullptr : &value);
            }
            continue;
        }
        // Letters may be joined: "-rp ATmega161" sets the round trip, then takes the part from the
        // next argument. The first letter that needs a value ends the group, so "-pr" asks for a
        // part named "r".
        for (std::size_t j = 1; j < a.size() && o.error.empty(); ++j) {
            const OptionEntry* option = ByLetter(a[j]);
            if (!option) {
                o.error = std::string("unknown option '-") + a[j] + "'";
            } else if (!option->valueName) {
                option->set(o, "");
            } else {
                const std::string rest = a.substr(j + 1);
                take(*option, std::string("-") + a[j], rest.empty() ? nullptr : &rest);
                break;
            }
        }
    }
    return o;
}

std::string UnknownPart(const std::string& name) {
    std::string message = "unknown part '" + name + "'";
    // At most three suggestions; when nothing is near enough, the message goes without "did you
    // mean".
    const std::vector<const Part*> nearest = NearestParts(name, 3);
    for (std::size_t i = 0; i < nearest.size(); ++i)
        message += std::string(i == 0 ? "; did you mean " : ", ") + nearest[i]->name;
    if (!nearest.empty()) message += "?";
    return message + " (kestrow --list-parts lists the parts it knows)";
}

// The historic command line: no argument that looks like an option.
bool HistoricShape(const std::vector<std::string>& arguments) {
    // Also true for no arguments at all, which therefore end in the usage text. A lone "-" makes
    // it false, so standard input belongs to the option forms.
    return std::none_of(arguments.begin(), arguments.end(), IsOptionLike);
}

}  // namespace

// On a fault `index` stays 0, which is also a valid position, so callers must test `error` first.
LongOptionMatch MatchLongOption(const std::string& typed, std::span<const LongOptionName> names) {
    LongOptionMatch match;
    std::vector<std::size_t> candidates;
    for (std::size_t n = 0; n < names.size(); ++n) {
        const std::string_view name = names[n].name;
        // A whole name wins at once, even if it were also the start of a longer one.
        if (name == typed) {
            match.index = n;
            return match;
        }
        // "pa" leaves only "part", while "p" collects "part" and "plain" and is ambiguous. An
        // empty name, as in "--=x", would match everything as a prefix and is kept out, so it is
        // reported as unknown.
        if (!typed.empty() && name.starts_with(typed)) candidates.push_back(n);
    }
    if (candidates.size() == 1) {
        match.index = candidates[0];
    } else if (candidates.empty()) {
        match.error = "unknown option '--" + typed + "'";
    } else {
        match.error = "option '--" + typed + "' is ambiguous; possibilities:";
        for (const std::size_t n : candidates)
            match.error += std::string(" '--") + names[n].name + "'";
    }
    return match;
}

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    if (HistoricShape(arguments)) {
        // Exactly as it always was: two arguments list, any other count is the usage text.
        if (arguments.size() != 2) return line;
        // Settings keep their defaults on this path; the assignments at the end of the function
        // serve the option forms only.
        line.action = CommandLine::Action::kList;
        line.historic = true;
        line.hexFile = arguments[0];
        line.part = &DeviceLetterPart(arguments[1]);
        return line;
    }

    const Options o = ParseOptions(arguments);
    std::string error = o.error;
    // A lone file may name its part: an ELF file, in its device note.
    const bool partFromInput = !o.partGiven && o.positional.size() == 1 &&
                               o.inputFormat.value_or(InputFormat::kElf) == InputFormat::kElf;
    // Help, version and the part list need no file, so the count is not checked for them. A fault
    // found while parsing still comes first.
    if (error.empty() && !(o.help || o.version || o.listParts)) {
        // One file name suffices with -p or where the input may name its part. A lone file with
        // "-i ihex" can do neither, so two are wanted and the missing DEVICE is reported.
        const std::size_t wanted = o.partGiven || partFromInput ? 1 : 2;
        if (o.positional.empty()) {
            error = "no HEXFILE given";
        } else if (o.partGiven && o.positional.size() == 2 && IsOptionLike(o.positional[1])) {
            // No DEVICE starts with '-': standard input again, or a name after "--".
            const std::string& second = o.positional[1];
            error =
                "'" + second + "' is a second HEXFILE" +
                (second == "-" ? " (standard input)" : " (after '--' no argument is an option)") +
                "; kestrow lists one file at a time";
        } else if (o.partGiven && o.positional.size() == 2) {
            error = "give either -p PART or a DEVICE letter, not both";
        } else if (o.positional.size() < wanted) {
            error = noDeviceGiven;
        } else if (o.positional.size() > wanted) {
            error = "too many arguments";
        }
    }
    if (!error.empty()) {
        line.action = CommandLine::Action::kUsageError;
        line.error = error;
        return line;
    }
    // The order ranks the requests: help before version before the part list, and all of them
    // before the part name is looked up, so "--help -p nosuch" still shows the help.
    if (o.help) {
        line.action = CommandLine::Action::kHelp;
    } else if (o.version) {
        line.action = CommandLine::Action::kVersion;
    } else if (o.listParts) {
        line.action = CommandLine::Action::kListParts;
    } else if (o.partGiven && !(line.part = FindPart(o.partName))) {
        // The command line is well formed here and only the part is unknown, so this is a failure
        // and not a usage error. When the lookup succeeds, the condition above has already stored
        // the part.
        line.action = CommandLine::Action::kFailure;
        line.error = UnknownPart(o.partName);
    } else {
        line.action = CommandLine::Action::kList;
        // Disassembler writes messages into the listing stream when this is null.
        line.settings.messages = stderr;
        line.settings.messagePrefix = "kestrow: ";
        line.settings.standardInputAsDash = true;
        line.settings.explain = true;
        line.settings.otherMemories = true;
        line.settings.roundTrip = o.roundTrip;
        line.settings.syntax = o.syntax;
        line.settings.readable = !o.plain;
        line.settings.cycles = o.cycles;
        line.settings.inputFormat = o.inputFormat.value_or(InputFormat::kAuto);
        line.settings.symbolFile = o.symbolFile;
        // The count check above guarantees this element, and the second one below when neither -p
        // nor the input names the part. For a lone file line.part stays null.
        line.hexFile = o.positional[0];
        if (!o.partGiven && !partFromInput) line.part = &DeviceLetterPart(o.positional[1]);
    }
    return line;
}
