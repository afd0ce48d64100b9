// orvo-dump on files it can and cannot read: each one it cannot read is named
// on standard error with the reason and makes the exit status 1.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

const std::string kCt = "/usr/lib/python3/dist-packages/pydicom/data/test_files/CT_small.dcm";

// A status of -1 means no normal exit was seen, so it matches neither 0 nor 1.
struct Outcome {
    int status = -1;
    std::string out, err;
};

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the tool through the shell with both streams sent to files in dir. The single quotes let
// names with spaces through, so a name must not hold a single quote itself. Each call overwrites
// the two files, which is why their text is read into the result before returning.
Outcome Dump(const orvo_test::TempDir& dir, const std::string& file) {
    const fs::path out = dir / "stdout", err = dir / "stderr";
    const std::string command =
        std::string(ORVO_DUMP) + " '" + file + "' >'" + out.string() + "' 2>'" + err.string() + "'";
    const int rc = std::system(command.c_str());
    Outcome r;
    // std::system returns a wait status, not the exit code, so the code has to be unpacked.
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.out = Slurp(out);
    r.err = Slurp(err);
    return r;
}

}  // namespace

TEST(OrvoDump, FailsOnWhatItCannotRead) {
    orvo_test::TempDir dir;
    const fs::path random = dir / "random.bin";
    {
        // A fixed seed gives the same bytes on every run. The block closes the stream, so all 4096
        // bytes are on disk before the tool reads them.
        std::mt19937 gen(93);
        std::ofstream f(random, std::ios::binary);
        for (int i = 0; i < 4096; ++i) f.put(char(gen()));
    }
    const fs::path text = dir / "hostname";
    std::ofstream(text) << "workstation-7\n";
    const struct {
        std::string file, why;
    } cases[] = {
        {(dir / "missing.dcm").string(), "No such file or directory"},
        {text.string(), "not a readable DICOM file"},
        {random.string(), "not a readable DICOM file"},
        {dir.path(), "not a readable DICOM file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Outcome r = Dump(dir, c.file);
        EXPECT_EQ(r.status, 1);
        // The whole of standard error is compared, so an extra line from the tool or a library
        // fails the test too.
        EXPECT_EQ(r.err, c.file + ": " + c.why + "\n");
        EXPECT_EQ(r.out, "");
    }
}

TEST(OrvoDump, PrintsTheAttributesOfADicomFile) {
    if (!fs::exists(kCt)) GTEST_SKIP() << "pydicom test files are missing";
    orvo_test::TempDir dir;
    const Outcome r = Dump(dir, kCt);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // rfind with position 0 can match only at the start, so this checks a prefix.
    EXPECT_EQ(r.out.rfind("# " + kCt + " (", 0), 0u) << r.out;
    EXPECT_EQ(r.out.find("(0 attributes)"), std::string::npos);
    // A name the ANSI page cannot hold is the file system's name all the same.
    const fs::path named = dir / "Žaneta ČT.dcm";
    fs::copy_file(kCt, named);
    const Outcome n = Dump(dir, named.string());
    EXPECT_EQ(n.status, 0) << n.err;
    // The header line holds the path, which differs between the two runs; comparing from the first
    // '(' leaves it out and needs all the rest to be equal. substr throws if the output has no
    // '('.
    EXPECT_EQ(n.out.substr(n.out.find('(')), r.out.substr(r.out.find('(')));
}
