// Helpers shared by the test programs: scratch files, running a built program as a user
// would, and outside tools that must not pass silently. They live in tests/support/.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/memory_stream.h"
#include "support/process.h"
#include "support/require.h"
#include "support/temp_dir.h"
#include "support/tools.h"
