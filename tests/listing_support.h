// Building HEX files and expected listings for the whole-listing tests; the helpers live in
// tests/support/.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/hex_file.h"
#include "support/listing_header.h"
