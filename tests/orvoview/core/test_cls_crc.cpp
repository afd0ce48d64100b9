// CRC-32 of files through Kivra's VCrc over COM, checked against Python's zlib.
#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "orvoview/core/core_support.h"
#include "orvoview/core/clsCRC.h"

using namespace orvoview;
namespace fs = std::filesystem;

namespace {

// The index value by Python's zlib: the plain CRC-32 up to 1 MiB, else the
// XOR of the CRC-32s of the 1 MiB blocks.
std::optional<int32_t> PythonIndexCrc(const fs::path& file) {
    const std::string cmd =
        "python3 -c \"import sys, zlib; d = open(sys.argv[1], 'rb').read(); B = 1048576\n"
        "v = zlib.crc32(d) if len(d) <= B else 0\n"
        "for i in range(0, len(d) if len(d) > B else 0, B): v ^= zlib.crc32(d[i:i + B])\n"
        "print(v)\" '" +
        file.string() + "' 2>/dev/null";
    FILE* pipe = ::popen(cmd.c_str(), "r");
    if (!pipe) return std::nullopt;
    unsigned long long v = 0;
    const int n = std::fscanf(pipe, "%llu", &v);
    if (::pclose(pipe) != 0 || n != 1) return std::nullopt;
    return int32_t(uint32_t(v));
}

fs::path WriteRandom(const fs::path& dir, size_t size, unsigned seed) {
    std::mt19937 gen(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = char(gen());
    const fs::path p = dir / ("random-" + std::to_string(size) + ".bin");
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
}

int OpenDescriptors() {
    int n = 0;
    if (DIR* d = ::opendir("/proc/self/fd")) {
        while (::readdir(d)) ++n;
        ::closedir(d);
    }
    return n;
}

class CrcTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!core_test::KivraRegistered()) GTEST_SKIP() << "libkivra.so is not built";
        dir_ = core_test::FreshDir("crc");
    }
    fs::path dir_;
};

// A VCrc stand-in that fails at a chosen call.
class FailingEngine : public CrcEngine {
public:
    explicit FailingEngine(int failAt) : failAt_(failAt) {}
    bool BufferCrc(std::span<const uint8_t>, int32_t&) override { return ++calls != failAt_; }
    bool FileCrc(const String&, int32_t&) override { return false; }
    int calls = 0;

private:
    int failAt_;
};

}  // namespace

TEST_F(CrcTest, FilesAroundTheBlockRuleMatchPython) {
    clsCRC crc;
    for (size_t size : {size_t(1), size_t(1048575), size_t(1048576), size_t(1048577), size_t(3 * 1048576 + 5)}) {
        const fs::path file = WriteRandom(dir_, size, unsigned(size));
        const auto expected = PythonIndexCrc(file);
        if (!expected) GTEST_SKIP() << "python3 is not available";
        EXPECT_EQ(crc.CalculateLargeFile(core_test::W(file.string()), false), expected) << size;
    }
    // A file of exactly one block has its plain CRC-32, the same as CalculateFile.
    const String exact = core_test::W((dir_ / "random-1048576.bin").string());
    EXPECT_EQ(crc.CalculateFile(exact), crc.CalculateLargeFile(exact, true));
}

TEST_F(CrcTest, MissingAndEmptyFilesGiveZero) {
    clsCRC crc;
    std::ofstream(dir_ / "empty.bin").close();
    EXPECT_EQ(crc.CalculateLargeFile(core_test::W((dir_ / "empty.bin").string()), false), 0);
    EXPECT_EQ(crc.CalculateLargeFile(core_test::W((dir_ / "missing.bin").string()), false), 0);
    // CalculateFile reports a missing file as an error, not as a value.
    EXPECT_EQ(crc.CalculateFile(core_test::W((dir_ / "missing.bin").string())), std::nullopt);
}

TEST_F(CrcTest, BytesAndTexts) {
    clsCRC crc;
    EXPECT_EQ(crc.CalculateString(u"abc"), 891568578);
    EXPECT_EQ(crc.Algorithm(), 1);
    const uint8_t a[] = {'1', '2', '3', '4'}, b[] = {'5', '6', '7', '8', '9'};
    crc.Clear();
    crc.AddBytes(a);
    EXPECT_EQ(uint32_t(crc.AddBytes(b)), 0xCBF43926u);
    crc.SetValue(0);  // the register as given, not complemented
    EXPECT_EQ(crc.Value(), -1);
}

TEST(CrcErrors, AReadErrorIsAnErrorAndTheFileIsClosed) {
    const fs::path dir = core_test::FreshDir("crc-errors");
    const fs::path file = WriteRandom(dir, 2 * 1048576 + 10, 5);
    const int before = OpenDescriptors();
    for (int failAt : {1, 5, 17, 33}) {
        clsCRC crc(std::make_unique<FailingEngine>(failAt));
        EXPECT_EQ(crc.CalculateLargeFile(core_test::W(file.string()), false), std::nullopt) << failAt;
    }
    EXPECT_EQ(OpenDescriptors(), before);
    const std::string log = core_test::ReadAll(core_test::LogPath());
    EXPECT_NE(log.find("clsCRC.CalculateLargeFile " + file.string()), std::string::npos);

    // The file is cut short while its CRC runs: an error, not a value of what was read.
    struct Truncating : CrcEngine {
        fs::path file;
        int calls = 0;
        bool BufferCrc(std::span<const uint8_t>, int32_t&) override {
            if (++calls == 3) fs::resize_file(file, 1048576 + 100);
            return true;
        }
        bool FileCrc(const String&, int32_t&) override { return false; }
    };
    auto truncating = std::make_unique<Truncating>();
    truncating->file = file;
    clsCRC cut(std::move(truncating));
    EXPECT_EQ(cut.CalculateLargeFile(core_test::W(file.string()), false), std::nullopt);
    EXPECT_EQ(OpenDescriptors(), before);
    // Without Kivra the CRC object cannot be made: an error to the caller, never a crash.
    clsCRC none(std::make_unique<FailingEngine>(1));
    EXPECT_FALSE(orvo::forms::Trap([&] { none.CalculateString(u"abc"); }));
    orvo::forms::Err().Clear();
}
