// Binary reading as the exam readers do it: typed reads, stepping back,
// end of file, and reads past the end that invent nothing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/forms/core/BinaryFile.h"
#include "platform/forms/core/Strings.h"

using namespace orvo::forms;

TEST(BinaryFile, TypedReadsSeekAndEnd) {
    std::string path = std::string(::testing::TempDir()) + "forms_bin_" + std::to_string(getpid()) + ".dat";
    String name = FromUtf8(path);
    {
        BinaryFile f;
        f.Open(name, BinaryFile::ForWrite);
        f.WriteInt16(-2);
        f.WriteInt32(0x12345678);
        f.WriteSingle(1.5f);
        f.WriteDouble(-0.25);
        f.Write("NAME\0xyz", 8);
    }
    BinaryFile f;
    f.Open(name);
    EXPECT_EQ(f.Length(), 26u);
    EXPECT_EQ(f.ReadInt16(), -2);
    EXPECT_EQ(f.ReadInt32(), 0x12345678);
    f.Skip(-4);
    EXPECT_EQ(f.ReadInt32(), 0x12345678);
    EXPECT_FLOAT_EQ(f.ReadSingle(), 1.5f);
    EXPECT_DOUBLE_EQ(f.ReadDouble(), -0.25);
    EXPECT_FALSE(f.Eof());
    EXPECT_EQ(f.ReadFixedString(8), u"NAME");
    EXPECT_TRUE(f.Eof());
    f.SetPosition(24);
    EXPECT_FALSE(f.Eof());
    EXPECT_EQ(f.ReadInt32(), 0x7a79);  // "yz" then zeros
    EXPECT_TRUE(f.Eof());
    f.SetPosition(20);
    EXPECT_EQ(f.ReadBytes(1u << 30).size(), 6u);  // a huge count from a broken file reads what is there
    f.Close();
    std::remove(path.c_str());

    EXPECT_FALSE(Trap([&] { f.Open(name); }));
    EXPECT_EQ(Err().Number, 53);
    EXPECT_FALSE(Trap([&] { f.ReadInt16(); }));
    EXPECT_EQ(Err().Number, 52);
}
