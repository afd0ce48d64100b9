// The file stream under the reader behaves as a file stream: the same bytes,
// counts, positions and end-of-file states for a random walk of small and
// large reads, skips, seeks back and forth (inside and outside what it holds
// read), tells and reads past the end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "kivra/dicom/DC3FileBuffer.h"

namespace fs = std::filesystem;

TEST(DC3FileBuffer, ReadsSeeksAndEndsAsAFileStream) {
    const fs::path file = fs::temp_directory_path() / ("dc3-file-buffer-" + std::to_string(::getpid()));
    std::mt19937 random(7);
    std::string bytes(300 * 1024 + 17, '\0');  // several buffers' worth, not a whole number of them
    for (char& c : bytes) c = char(random());
    std::ofstream(file, std::ios::binary) << bytes;

    int64_t size = 0;
    std::unique_ptr<std::istream> ours = dc3::OpenFileStream(file.c_str(), size);
    ASSERT_TRUE(ours);
    EXPECT_EQ(size, int64_t(bytes.size()));
    std::ifstream theirs(file, std::ios::binary);
    for (int step = 0; step < 4000; ++step) {
        SCOPED_TRACE(step);
        const int what = int(random() % 6);
        if (what == 0) {  // a seek from the start, sometimes past the end
            const auto to = std::streamoff(random() % (bytes.size() + 100));
            ours->clear(), theirs.clear();
            ours->seekg(to), theirs.seekg(to);
        } else if (what == 1) {  // a seek back or on from here
            const auto by = std::streamoff(int(random() % 200000) - 100000);
            const auto here = theirs.tellg();
            if (here < 0 || here + by < 0) continue;
            ours->seekg(by, std::ios::cur), theirs.seekg(by, std::ios::cur);
        } else if (what == 2) {  // a skip
            const auto n = std::streamsize(random() % 5000);
            ours->ignore(n), theirs.ignore(n);
            EXPECT_EQ(ours->gcount(), theirs.gcount());
        } else {  // a read: mostly small, now and then larger than the buffer
            const size_t n = what == 5 ? random() % 200000 : random() % 300;
            std::vector<char> a(n), b(n);
            ours->read(a.data(), std::streamsize(n)), theirs.read(b.data(), std::streamsize(n));
            ASSERT_EQ(ours->gcount(), theirs.gcount());
            EXPECT_EQ(a, b);
        }
        ASSERT_EQ(ours->good(), theirs.good());
        ASSERT_EQ(ours->eof(), theirs.eof());
        ASSERT_EQ(ours->fail(), theirs.fail());
        if (theirs.good()) {
            ASSERT_EQ(ours->tellg(), theirs.tellg());
        }
    }
    ours.reset();
    theirs.close();

    // A missing file opens no stream.
    fs::remove(file);
    EXPECT_FALSE(dc3::OpenFileStream(file.c_str(), size));
}

// Buffers go from closed streams to new ones: a shorter file never shows the
// bytes a longer one left behind, and streams open at once keep their own.
TEST(DC3FileBuffer, AStreamReadsOnlyItsOwnFile) {
    const fs::path dir = fs::temp_directory_path() / ("dc3-file-buffers-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string longer(100 * 1024, 'L'), shorter(1000, 's'), other(70 * 1024, 'o');
    std::ofstream(dir / "longer", std::ios::binary) << longer;
    std::ofstream(dir / "shorter", std::ios::binary) << shorter;
    std::ofstream(dir / "other", std::ios::binary) << other;
    auto readAll = [](std::istream& in, size_t ask) {
        std::string got(ask, '\0');
        in.read(got.data(), std::streamsize(ask));
        got.resize(size_t(in.gcount()));
        return got;
    };
    int64_t size = 0;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        std::unique_ptr<std::istream> a = dc3::OpenFileStream((dir / "longer").c_str(), size);
        ASSERT_TRUE(a);
        EXPECT_EQ(readAll(*a, 10), longer.substr(0, 10));  // the buffer now holds 64 KB of the file
        std::unique_ptr<std::istream> b = dc3::OpenFileStream((dir / "other").c_str(), size);
        ASSERT_TRUE(b);
        EXPECT_EQ(readAll(*b, 20), other.substr(0, 20));
        EXPECT_EQ(readAll(*a, longer.size()), longer.substr(10));
        a.reset();
        std::unique_ptr<std::istream> c = dc3::OpenFileStream((dir / "shorter").c_str(), size);
        ASSERT_TRUE(c);
        EXPECT_EQ(readAll(*c, 5000), shorter);
        EXPECT_TRUE(c->eof());
        c->clear();
        c->seekg(500);
        EXPECT_EQ(readAll(*c, 5000), shorter.substr(500));
        EXPECT_EQ(readAll(*b, other.size()), other.substr(20));
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}
