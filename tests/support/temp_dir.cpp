/*
 * Creates a uniquely named directory under the system's temporary one and deletes it with its
 * contents on destruction. Files are written and read in binary mode, so bytes pass unchanged.
 */
#include "temp_dir.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace test_support {

TempDir::TempDir() {
    // A random name that nobody holds yet: create_directory refuses one that exists.
    std::random_device random;
    const std::filesystem::path temp = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::ostringstream name;
        name << "kestrow-test-" << std::hex << random() << random();
        // False means the directory already exists and another name is tried; other errors throw
        // at once.
        if (std::filesystem::create_directory(temp / name.str())) {
            path_ = temp / name.str();
            return;
        }
    }
    throw std::runtime_error("no scratch directory in " + temp.string());
}

TempDir::~TempDir() {
    // With an error code remove_all reports failures without throwing from the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::Write(const std::string& name, const std::string& bytes) const {
    const std::string file = Path(name);
    std::ofstream out(file, std::ios::binary);
    // Flushing here exposes write errors that the stream's destructor would swallow.
    if (!(out << bytes) || !out.flush()) throw std::runtime_error("cannot write " + file);
    return file;
}

std::string ReadFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace test_support
