#ifndef SCRATCH_H
#define SCRATCH_H

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

// The readers take files by name, so each fuzzer writes its inputs into a
// folder of its own in the working directory (the build folder). The path
// stays short: a character's base name takes 20 characters at most.
inline const std::string& scratch_dir() {
    static const std::string dir = [] {
        char pattern[] = "fuzz-XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        std::atexit([] { std::filesystem::remove_all(scratch_dir()); });
        return std::string(pattern);
    }();
    return dir;
}

inline void write_file(const std::string& path, const void* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) std::abort();
}

// Writes the bytes to name in the scratch folder; returns the file's path.
inline std::string write_input(const char* name, const void* data, size_t size) {
    std::string path = scratch_dir() + "/" + name;
    write_file(path, data, size);
    return path;
}

#endif
