// Opening and reading data files: regular files only, each read once, and
// never more of it than the game accepts.
#include "data_file.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>

#include "fields.h"
#include "temp_dir.h"

namespace {

class DataFile : public InTempDir {
protected:
    // What the open of name throws, through each way the game opens files.
    static std::string refusal(const char* name) {
        std::string by_bytes = message([&] { read_data_file(name, 1000); });
        std::string by_reader = message([&] { open_input(name); });
        EXPECT_EQ(by_bytes, by_reader) << name;
        return by_bytes;
    }
    static std::string message(const std::function<void()>& open) {
        try {
            open();
        } catch (const DataError& e) {
            return e.what();
        }
        return "no error";
    }
};

struct NotAFile {
    const char* why;
    std::function<void()> make;  // makes "x" in the working directory
    const char* message;
};

TEST_F(DataFile, RefusesAnythingButARegularFile) {
    const NotAFile cases[] = {
        {"missing", [] {}, "x: cannot open: No such file or directory"},
        // Not a file left out: a mistake worth naming, with where it points.
        {"link to nowhere", [] { std::filesystem::create_symlink("no/such.mid", "x"); },
         "x: a link to no/such.mid, which does not exist"},
        {"directory", [] { std::filesystem::create_directory("x"); }, "x: is a directory, not a regular file"},
        // Opened as a file would be, it would wait for ever for a writer.
        {"FIFO", [] { ASSERT_EQ(mkfifo("x", 0600), 0); }, "x: is a FIFO, not a regular file"},
        // Endless: the read would only end with the memory.
        {"link to /dev/zero", [] { std::filesystem::create_symlink("/dev/zero", "x"); },
         "x: is a device, not a regular file"},
        {"socket",
         [] {
             int s = socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             std::strcpy(address.sun_path, "x");
             ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
             close(s);
         },
         "x: is a socket, not a regular file"},
    };
    for (const NotAFile& c : cases) {
        std::filesystem::remove_all("x");
        c.make();
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(refusal("x"), c.message) << c.why;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1)) << c.why;
    }
}

TEST_F(DataFile, ReadsARegularFileWholeAndThroughALink) {
    write_file("tune.mid", std::string("MThd\0\0", 6));
    std::filesystem::create_symlink("tune.mid", "link.mid");
    for (const char* name : {"tune.mid", "link.mid"})
        EXPECT_EQ(read_data_file(name, 6), (Bytes{'M', 'T', 'h', 'd', 0, 0})) << name;
}

TEST_F(DataFile, RefusesAFileOverItsLimitByItsSize) {
    write_file("small", std::string(100, 'a'));
    EXPECT_EQ(read_data_file("small", 100).size(), 100u);
    EXPECT_EQ(message([] { read_data_file("small", 99); }), "small: holds more than the 99 bytes allowed");

    // Sparse: all its 2 GB would have to be read to learn what it holds.
    write_file("huge", "");
    std::filesystem::resize_file("huge", 2'000'000'000);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(message([] { read_data_file("huge", 1 << 20); }), "huge: holds more than the 1048576 bytes allowed");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
}

}  // namespace
