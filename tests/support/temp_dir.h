// Scratch files for the tests.
#pragma once

#include <filesystem>
#include <string>

namespace test_support {

// A scratch directory of its own, removed with everything in it when the test ends.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Writes the bytes to a file in the directory and returns its path.
    std::string Write(const std::string& name, const std::string& bytes) const;
    std::string Path(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The bytes of a file, empty when it cannot be read.
std::string ReadFile(const std::string& file);

}  // namespace test_support
