// What a test needs before it can run: it skips on a developer's machine and, for outside
// tools, fails under CI=true, so that it never passes silently.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "process.h"
#include "tools.h"

// Binds `var` to the tool's path, or skips (fails under CI) when it is missing.
#define REQUIRE_TOOL(var, name)                                                   \
    const std::string var = test_support::FindTool(name);                         \
    if (var.empty()) {                                                            \
        if (test_support::UnderCi()) FAIL() << name " is required under CI=true"; \
        GTEST_SKIP() << name " is not installed";                                 \
    }

// Skips a test that needs POSIX (terminals, signals, /dev files) elsewhere.
#define REQUIRE_POSIX(why) \
    if (!test_support::kPosix) GTEST_SKIP() << "needs POSIX: " << why
