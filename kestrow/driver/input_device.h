// The device of an option form that names none (neither -p PART nor a DEVICE
// letter): the one that the device note of an ELF file names.
#pragma once

#include <optional>
#include <string>

#include "device.h"
#include "image.h"

struct InputDevice {
    const Part* part = nullptr;  // null: `error` says why there is none
    std::string error;
    // The input is no ELF file: the command line lacks the part, as ever.
    bool usageError = false;
};

InputDevice PartNamedBy(const Input& input);

// The fault of a part that contradicts the one the input names, if it does.
std::optional<std::string> PartContradicts(const Part& part, const Input& input);
