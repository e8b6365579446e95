// The Motorola S-record reader.
#pragma once

#include "byte_reader.h"
#include "memory_image.h"
#include "read_result.h"

// Reads the records of `in` into `memory`: S1, S2 and S3 give data at 16-,
// 24- and 32-bit addresses; S0 (the header) and S7, S8, S9 (the ends, with a
// start address) are checked and passed over; S5 and S6 must count the data
// records before them. Every record's length and checksum is checked. Each
// line is one record from its first byte on, ended by LF or CR LF; empty
// lines are allowed and counted. The first fault ends the reading with one
// message naming its line ("Syntax error in S-record file: WHAT. Line #N");
// the caller then drops the image. `lineNumber` lines were taken before.
ReadResult ReadSRecords(ByteReader& in, MemoryImage& memory, long long lineNumber = 0);
