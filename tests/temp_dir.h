#ifndef TEMP_DIR_H
#define TEMP_DIR_H

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

// Runs each test in a fresh, empty working directory, where the readers look.
// Set up in the constructor, so that members of derived fixtures are built there too.
class InTempDir : public ::testing::Test {
protected:
    InTempDir() {
        home = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "game-test-XXXXXX").string();
        dir = mkdtemp(pattern.data());
        std::filesystem::current_path(dir);
    }
    ~InTempDir() override {
        std::filesystem::current_path(home);
        std::filesystem::remove_all(dir);
    }
    static void write_file(const std::string& name, const std::string& bytes) {
        std::ofstream(name, std::ios::binary) << bytes;
    }

    std::filesystem::path home, dir;
};

#endif
