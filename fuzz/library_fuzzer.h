#ifndef LIBRARY_FUZZER_H
#define LIBRARY_FUZZER_H

// For a fuzzer of a check that guards one of the library's loaders: the
// library started without a screen, and whatever the check lets through
// handed to the game's loader, which must then take it.
#include <allegro.h>

#include <cstdio>
#include <cstdlib>

#include "allegro_memory.h"
#include "data_file.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    start_allegro_without_screen();
    return 0;
}

// problem(bytes) is the check; load(bytes) loads, uses and frees.
template <class Problem, class Load>
int check_then_load(const uint8_t* data, size_t size, Problem problem, Load load) {
    const Bytes bytes(data, data + size);
    if (!problem(bytes).empty()) return 0;
    try {
        load(bytes);
    } catch (const DataError& e) {
        std::fprintf(stderr, "accepted, yet: %s\n", e.what());
        std::abort();
    }
    return 0;
}

#endif
