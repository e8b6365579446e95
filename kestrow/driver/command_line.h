// The command line of kestrow: the historic form (HEXFILE DEVICE, exactly as it
// always was) and the option forms beside it.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "device.h"
#include "settings.h"

struct CommandLine {
    enum class Action {
        kList,        // list the file
        kUsage,       // the historic usage text, on standard output
        kUsageError,  // `error` on standard error, with a pointer to --help
        kFailure,     // `error` on standard error (an unknown part)
        kHelp,        // the full usage
        kVersion,     // name and version
        kListParts,   // the part table
    };
    Action action = Action::kUsage;
    bool historic = false;  // HEXFILE DEVICE without options: messages as ever
    std::string hexFile;
    const Part* part = nullptr;  // null: the part an ELF file names (see PartNamedBy)
    Settings settings;           // the historic form's, or the options'
    std::string error;
};

CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The usage error of an option form that names no part, when the input does not either.
extern const char noDeviceGiven[];

// A long option as the user may type it: its whole name or any prefix that no
// other name shares.
struct LongOptionName {
    const char* name;  // without "--"
};
struct LongOptionMatch {
    std::size_t index = 0;  // of the name matched
    std::string error;      // unknown or ambiguous; empty for a match
};
LongOptionMatch MatchLongOption(const std::string& typed, std::span<const LongOptionName> names);
