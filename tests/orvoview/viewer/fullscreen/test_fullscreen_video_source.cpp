// The name the full-screen player gets for media: a checked local path inside
// the CD folder, "vdicommpeg2:" before it for an MPEG-2 DICOM object, whose
// stream our own code takes out of the pixel data; URLs and paths outside
// the CD never reach the player.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "orvoview/viewer/fullscreen/FullScreenVideoSource.h"
#include "platform/forms/core/Strings.h"
#include "platform/media/MediaStream.h"
#include "support/TempDir.h"

namespace {

using namespace orvoview::viewer;
using orvo::forms::FromUtf8;
using Bytes = std::vector<uint8_t>;

// Both writers put the low byte first, as the little-endian syntaxes of these objects need.
void Put16(Bytes& b, uint16_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); }
void Put32(Bytes& b, uint32_t v) { Put16(b, uint16_t(v)), Put16(b, uint16_t(v >> 16)); }
// Writes one explicit-VR element with a 16-bit length. An odd value is padded to even length, with
// a zero byte for UI and a space otherwise: "1.2.3" takes 6 bytes. The length is taken after
// padding.
void Short(Bytes& b, uint16_t g, uint16_t e, const char* vr, const std::string& value) {
    std::string v = value;
    if (v.size() % 2) v.push_back(vr[0] == 'U' && vr[1] == 'I' ? '\0' : ' ');
    Put16(b, g), Put16(b, e), b.push_back(uint8_t(vr[0])), b.push_back(uint8_t(vr[1])), Put16(b, uint16_t(v.size()));
    b.insert(b.end(), v.begin(), v.end());
}
// Items and delimiters share group FFFE and carry no VR: E000 opens an item, E00D closes an item
// of undefined length, and E0DD closes a sequence.
void Item(Bytes& b, uint16_t e, uint32_t len) { Put16(b, 0xFFFE), Put16(b, e), Put32(b, len); }

// A DICOM video object: a nested sequence of undefined length before the
// pixel data, whose stream is split into fragments.
Bytes VideoObject(const Bytes& stream, const std::string& syntax = "1.2.840.10008.1.2.4.100") {
    Bytes b(128, 0);
    b.insert(b.end(), {'D', 'I', 'C', 'M'});
    Short(b, 0x0002, 0x0010, "UI", syntax);
    Short(b, 0x0008, 0x0060, "CS", "XC");
    // The sequence and its item have undefined length, so a reader cannot jump over them by a byte
    // count. It has to follow the nesting to its end to find the pixel data.
    Put16(b, 0x0008), Put16(b, 0x1115), b.insert(b.end(), {'S', 'Q', 0, 0}), Put32(b, 0xFFFFFFFF);
    Item(b, 0xE000, 0xFFFFFFFF);
    Short(b, 0x0008, 0x1150, "UI", "1.2.3");
    Put16(b, 0x0008), Put16(b, 0x1199), b.insert(b.end(), {'S', 'Q', 0, 0}), Put32(b, 0xFFFFFFFF);
    // This inner item does state its length: 4 bytes of tag, 2 of VR, 2 of length and 2 of value
    // make 10. It therefore needs no item delimiter.
    Item(b, 0xE000, 10);
    Short(b, 0x0008, 0x0100, "SH", "AB");
    // The three delimiters close from the inside out: the inner sequence, the outer item, then the
    // outer sequence.
    Item(b, 0xE0DD, 0);
    Item(b, 0xE00D, 0);
    Item(b, 0xE0DD, 0);
    Put16(b, 0x7FE0), Put16(b, 0x0010), b.insert(b.end(), {'O', 'B', 0, 0}), Put32(b, 0xFFFFFFFF);
    Item(b, 0xE000, 0);  // empty offset table
    // The cut is rounded down to even so that the first fragment has a legal length; the 1000 test
    // bytes split into 500 and 500.
    const size_t half = stream.size() / 2 & ~size_t(1);
    Item(b, 0xE000, uint32_t(half));
    b.insert(b.end(), stream.begin(), stream.begin() + long(half));
    Item(b, 0xE000, uint32_t(stream.size() - half));
    b.insert(b.end(), stream.begin() + long(half), stream.end());
    Item(b, 0xE0DD, 0);
    return b;
}

// Multiplying by 7 gives a pattern that repeats only after 256 bytes. The two 500-byte fragments
// therefore start at different phases, and swapping them would change the result.
Bytes Stream() {
    Bytes s;
    for (int i = 0; i < 1000; ++i) s.push_back(uint8_t(i * 7));
    return s;
}

TEST(FullScreenVideoSource, TheStreamIsTheFragmentsInOrder) {
    Bytes out;
    std::string error;
    ASSERT_TRUE(ReadDicomVideoStream(VideoObject(Stream()), out, &error)) << error;
    EXPECT_EQ(out, Stream());
}

TEST(FullScreenVideoSource, DamagedOrOtherObjectsAreRefused) {
    Bytes out;
    std::string error;
    // Well formed in every other way, but its transfer syntax is Explicit VR Little Endian, so the
    // syntax alone causes the refusal.
    EXPECT_FALSE(ReadDicomVideoStream(VideoObject(Stream(), "1.2.840.10008.1.2.1"), out, &error));
    EXPECT_EQ(error, "not an MPEG-2 video object");
    const Bytes whole = VideoObject(Stream());
    // The cuts fall in turn before any byte, in the preamble, right after the first element's
    // header, inside the nested sequence, in the first fragment and in the final delimiter. In the
    // last case the whole stream is present, yet the object is refused because its end is not.
    for (size_t cut : {size_t(0), size_t(100), size_t(140), size_t(200), whole.size() - 600, whole.size() - 4}) {
        const Bytes truncated(whole.begin(), whole.begin() + long(cut));
        EXPECT_FALSE(ReadDicomVideoStream(truncated, out, &error)) << cut;
        // A failed read leaves no partial stream in the output.
        EXPECT_TRUE(out.empty());
    }
    Bytes lying = whole;
    // Counted from the end: 8 bytes of delimiter, 500 of data, 8 of item header, then 7 forward to
    // the high byte of the length. The 500 becomes 0x7F0001F4.
    lying[lying.size() - 8 - 500 - 8 + 7] = 0x7F;  // the last fragment's length beyond the file
    EXPECT_FALSE(ReadDicomVideoStream(lying, out, &error));
}

TEST(FullScreenVideoSource, OnlyACheckedPathInsideTheCdReachesThePlayer) {
    orvo_test::TempDir cd("fs-cd"), other("fs-other");
    namespace fs = std::filesystem;
    const fs::path video = fs::path(cd.Path().string()) / "video.dcm";
    const fs::path outside = fs::path(other.Path().string()) / "video.dcm";
    // Both places get the same valid object, so a refusal of the outside one can only come from
    // its location.
    for (const fs::path& p : {video, outside}) {
        std::ofstream f(p, std::ios::binary);
        const Bytes b = VideoObject(Stream());
        f.write(reinterpret_cast<const char*>(b.data()), long(b.size()));
    }
    // The link itself lies inside the CD folder, but its target does not; the check has to follow
    // links before comparing folders.
    fs::create_symlink(outside, fs::path(cd.Path().string()) / "link.dcm");
    const auto cdFolder = FromUtf8(cd.Path().string());

    const auto name = FullScreenMediaName(FromUtf8(video.string()), true, cdFolder);
    ASSERT_TRUE(name);
    // The expected name is the canonical path, so what the player opens is the resolved file that
    // was checked.
    EXPECT_EQ(*name, u"vdicommpeg2:" + FromUtf8(fs::canonical(video).string()));
    EXPECT_EQ(*FullScreenMediaName(FromUtf8(video.string()), false, cdFolder), FromUtf8(fs::canonical(video).string()));
    EXPECT_FALSE(FullScreenMediaName(FromUtf8(outside.string()), true, cdFolder));
    EXPECT_FALSE(FullScreenMediaName(FromUtf8((fs::path(cd.Path().string()) / "link.dcm").string()), true, cdFolder));
    EXPECT_FALSE(FullScreenMediaName(u"http://example.org/video.mpg", false, cdFolder));
    // A caller may not supply the prefix itself: the name is refused although the path behind it
    // would pass.
    EXPECT_FALSE(FullScreenMediaName(u"vdicommpeg2:" + FromUtf8(video.string()), true, cdFolder));
    EXPECT_FALSE(
        FullScreenMediaName(FromUtf8((fs::path(cd.Path().string()) / "missing.mpg").string()), false, cdFolder));
    EXPECT_FALSE(FullScreenMediaName(FromUtf8(video.string()), true, u""));

    // The opener serves the stream; a name after the prefix that is no local file gets nothing.
    RegisterDicomVideoSource();
    std::string error;
    // Works only after the registration above, which ties the prefix to the reader.
    auto stream = orvo::media::ResolveMediaName(orvo::forms::ToUtf8(*name), &error);
    ASSERT_TRUE(stream) << error;
    // The size is that of the 1000 stream bytes, without the DICOM headers and item tags around
    // them.
    EXPECT_EQ(stream->Size(), int64_t(Stream().size()));
    Bytes got(Stream().size());
    EXPECT_EQ(stream->Read(got.data(), int(got.size())), int(got.size()));
    EXPECT_EQ(got, Stream());
    EXPECT_FALSE(orvo::media::ResolveMediaName("vdicommpeg2:http://example.org/x.dcm", &error));
    EXPECT_FALSE(orvo::media::ResolveMediaName("vdicommpeg2:relative.dcm", &error));
}

}  // namespace
