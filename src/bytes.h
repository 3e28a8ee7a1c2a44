#ifndef BYTES_H
#define BYTES_H

#include <cstddef>
#include <cstdint>
#include <vector>

// A file's bytes, as read whole.
using Bytes = std::vector<unsigned char>;

// The n-byte number at b[at], least or most significant byte first; callers
// have checked that it lies inside b.
inline uint32_t little_endian(const Bytes& b, size_t at, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | b[at + i];
    return v;
}
inline uint32_t big_endian(const Bytes& b, size_t at, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | b[at + i];
    return v;
}

#endif
