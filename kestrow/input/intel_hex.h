// The strict Intel HEX reader.
#pragma once

#include "byte_reader.h"
#include "memory_image.h"
#include "read_result.h"

// Reads the records of `in` into `memory`. The first fault ends the reading
// with one message naming its line ("Syntax error in HEX-File: WHAT. Line #N");
// the caller then drops the image. `lineNumber` lines were taken before.
ReadResult ReadIntelHex(ByteReader& in, MemoryImage& memory, long long lineNumber = 0);
