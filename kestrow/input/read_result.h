// How a reader ended: every reader fills a MemoryImage and says so with one of these.
#pragma once

#include <string>

struct ReadResult {
    enum class Kind {
        kRead,        // the whole input, without a fault
        kFault,       // a fault in the input: `fault` says which and where
        kUnreadable,  // the input could not be read to its end
    };
    Kind kind = Kind::kRead;
    std::string fault;
};
