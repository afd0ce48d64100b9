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
