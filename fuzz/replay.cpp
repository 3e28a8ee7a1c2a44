// Runs a fuzzer's inputs once each, files or whole folders of them, without
// libFuzzer, so that valgrind can watch code that no sanitizer instruments.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

static void replay(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

int main(int argc, char** argv) {
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path path = argv[i];
        if (!std::filesystem::exists(path)) {
            std::fprintf(stderr, "%s: no such file or folder\n", argv[i]);
            return 1;
        }
        if (!std::filesystem::is_directory(path)) inputs.push_back(path);
        else
            for (const auto& entry : std::filesystem::directory_iterator(path)) inputs.push_back(entry.path());
    }
    if (inputs.empty()) {
        std::fputs("no inputs to replay\n", stderr);
        return 1;
    }
    LLVMFuzzerInitialize(&argc, &argv);
    for (const auto& file : inputs) replay(file);
    std::printf("%zu inputs replayed\n", inputs.size());
    return 0;
}
