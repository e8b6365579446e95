/*
 * Searches a separator-delimited directory list for an executable and returns the first match,
 * with PATH as the default list. It also reads the CI flag from the environment.
 */
#include "tools.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "process.h"

namespace test_support {

namespace {

bool IsProgram(const std::filesystem::path& file) {
    using std::filesystem::perms;
    // The error code makes a missing file a plain false instead of an exception.
    std::error_code error;
    const auto status = std::filesystem::status(file, error);
    return !error && std::filesystem::is_regular_file(status) &&
           (status.permissions() & (perms::owner_exec | perms::group_exec | perms::others_exec)) !=
               perms::none;
}

}  // namespace

std::string FindTool(const std::string& name, const std::string& directories) {
    std::istringstream list(directories);
    for (std::string dir; std::getline(list, dir, kPathListSeparator);) {
        // An empty entry would otherwise give a path relative to the current directory.
        if (dir.empty()) continue;
        const std::filesystem::path candidate =
            std::filesystem::path(dir) / (name + kExecutableSuffix);
        if (IsProgram(candidate)) return candidate.string();
    }
    return "";
}

std::string FindTool(const std::string& name) {
    const char* path = std::getenv("PATH");
    // An unset PATH becomes an empty list, so the result is "".
    return FindTool(name, path ? path : "");
}

bool UnderCi() {
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

}  // namespace test_support
