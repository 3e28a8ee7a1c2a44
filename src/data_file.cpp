#include "data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

namespace {

template <class Error = DataError>
[[noreturn]] void fail(const char* name, const std::string& why) {
    throw Error(std::string(name) + ": " + why);
}

[[noreturn]] void unreadable(const char* name) { fail(name, std::string("cannot read: ") + std::strerror(errno)); }

[[noreturn]] void too_big(const char* name, size_t max_size) {
    fail(name, "holds more than the " + std::to_string(max_size) + " bytes allowed");
}

[[noreturn]] void not_regular(const char* name, mode_t mode) {
    const char* kind = S_ISDIR(mode) ? "a directory"
                       : S_ISFIFO(mode) ? "a FIFO"
                       : S_ISSOCK(mode) ? "a socket"
                       : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                                                         : "of an unknown kind";
    fail(name, std::string("is ") + kind + ", not a regular file");
}

// A link to nothing is a mistake, not a file left out: say where it points.
// Returns when name is no link.
void dangling_link(const char* name) {
    struct stat status;
    if (lstat(name, &status) != 0 || !S_ISLNK(status.st_mode)) return;
    char target[PATH_MAX];
    const ssize_t n = readlink(name, target, sizeof target);
    fail(name, n < 0 ? std::string("a link to a file that does not exist")
                     : "a link to " + std::string(target, n) + ", which does not exist");
}

// Closes the descriptor on the way out, thrown or not.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) close(fd);
    }
};

// The descriptor of the regular file name, and its status in status.
int open_regular(const char* name, struct stat& status) {
    Descriptor file{open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (file.fd < 0) {
        const int error = errno;
        // A socket cannot be opened at all; say what it is.
        if (error == ENXIO && stat(name, &status) == 0) not_regular(name, status.st_mode);
        if (error == ENOENT) dangling_link(name);
        const std::string why = std::string("cannot open: ") + std::strerror(error);
        if (error == ENOENT) fail<MissingFile>(name, why);
        fail(name, why);
    }
    if (fstat(file.fd, &status) != 0) unreadable(name);
    if (!S_ISREG(status.st_mode)) not_regular(name, status.st_mode);
    // Reads of a regular file never block; later readers expect the usual mode.
    fcntl(file.fd, F_SETFL, fcntl(file.fd, F_GETFL) & ~O_NONBLOCK);
    int fd = file.fd;
    file.fd = -1;
    return fd;
}

}  // namespace

int open_data_file(const char* name) {
    struct stat status;
    return open_regular(name, status);
}

Bytes read_data_file(const char* name, size_t max_size) {
    struct stat status;
    Descriptor file{open_regular(name, status)};
    if (static_cast<unsigned long long>(status.st_size) > max_size) too_big(name, max_size);

    // A file that grows while it is read is held to the limit all the same.
    Bytes bytes;
    bytes.reserve(status.st_size);
    unsigned char chunk[65536];
    while (bytes.size() <= max_size) {
        ssize_t n = read(file.fd, chunk, std::min(sizeof chunk, max_size + 1 - bytes.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) unreadable(name);
        if (n == 0) return bytes;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    too_big(name, max_size);
}
