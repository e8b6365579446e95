// Outside tools the tests run (avra, for instance), found on PATH.
#pragma once

#include <string>

namespace test_support {

// The path of the program `name` (without ".exe") in the first directory of
// `directories` (a PATH-style list) that holds it, or "" when none does.
std::string FindTool(const std::string& name, const std::string& directories);
// The same on the PATH of this process.
std::string FindTool(const std::string& name);

// True under continuous integration (CI=true), where a missing tool is a failure.
bool UnderCi();

}  // namespace test_support
