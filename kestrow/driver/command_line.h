// The command line of kestrow: the historic form (HEXFILE DEVICE, exactly as it
// always was) and the option forms beside it.
#pragma once

#include <string>
#include <vector>

#include "device.h"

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
    const Part* part = nullptr;
    bool roundTrip = false;  // -r: a listing that assembles back to the image
    std::string error;
};

CommandLine ParseCommandLine(const std::vector<std::string>& arguments);
