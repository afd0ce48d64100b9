// The process-wide cache of decoded thumbnails: a copy only while the file
// is unchanged (and settled) and for the same shaping, each copy the caller's own;
// and on real controls, a second album shows what a fresh decode shows and a
// refreshed thumbnail shows the file's new picture.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "controls_support.h"
#include "orvoview/controls/VAlbumThumbCache.h"
#include "platform/win32/winbase.h"

using namespace orvoview;
namespace fs = std::filesystem;

namespace {

void WriteBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// As a file on a CD: written long ago.
void Age(const fs::path& p) { fs::last_write_time(p, fs::last_write_time(p) - std::chrono::hours(1)); }

uint32_t Dib(const std::string& bytes) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    return uint32_t(h);
}

std::string Bytes(uint32_t dib) {
    HGLOBAL h = HGLOBAL(dib);
    const auto* p = static_cast<const char*>(GlobalLock(h));
    std::string out(p, GlobalSize(h));
    GlobalUnlock(h);
    return out;
}

// Stores a picture of those bytes (the store keeps its own copy).
void Store(const AlbumThumbKey& key, const std::string& picture) {
    const uint32_t dib = Dib(picture);
    AlbumThumbStore(key, dib);
    GlobalFree(HGLOBAL(dib));
}

// The bytes of the picture handed out, empty when none is.
std::string Copied(const AlbumThumbKey& key) {
    const uint32_t dib = AlbumThumbCopy(key);
    if (!dib) return {};
    std::string out = Bytes(dib);
    GlobalFree(HGLOBAL(dib));
    return out;
}

}  // namespace

TEST(AlbumThumbCache, CopiesOnlyWhileTheFileAndShapingAreTheSame) {
    AlbumThumbClear();
    const fs::path dir = controls_test::FreshDir("album-thumb-cache");
    const fs::path file = dir / "m1.jpg";
    WriteBytes(file, "first thumbnail");
    const AlbumThumbKey key{controls_test::W(file.string()), 512, 512, false};
    EXPECT_EQ(AlbumThumbCopy(key), 0u);

    // Written just now: it may be written again within its time's tick.
    Store(key, "early picture");
    EXPECT_EQ(Copied(key), "");
    Age(file);

    const uint32_t mine = Dib("decoded picture");
    AlbumThumbStore(key, mine);
    const uint32_t a = AlbumThumbCopy(key), b = AlbumThumbCopy(key);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_NE(a, mine);
    EXPECT_NE(a, b);
    GlobalFree(HGLOBAL(mine));  // the store kept its own copy
    GlobalFree(HGLOBAL(a));
    EXPECT_EQ(Bytes(b), "decoded picture");
    GlobalFree(HGLOBAL(b));

    // Dated ahead, as a CD burnt by a machine whose clock ran fast: kept.
    const fs::path ahead = dir / "ahead.jpg";
    WriteBytes(ahead, "from a fast clock");
    fs::last_write_time(ahead, fs::last_write_time(ahead) + std::chrono::hours(5));
    const AlbumThumbKey later{controls_test::W(ahead.string()), 512, 512, false};
    Store(later, "fast picture");
    EXPECT_EQ(Copied(later), "fast picture");

    // Another shaping of the same file is another picture.
    const AlbumThumbKey others[] = {
        {key.path, 256, 512, false}, {key.path, 512, 256, false}, {key.path, 512, 512, true}};
    for (const AlbumThumbKey& k : others) EXPECT_EQ(AlbumThumbCopy(k), 0u);

    // A file of the same bytes, times and name put in its place is not the
    // kept picture; nor are other bytes of the same length written at once.
    const fs::path twin = dir / "twin.jpg";
    fs::copy_file(file, twin);
    fs::last_write_time(twin, fs::last_write_time(file));
    fs::rename(twin, file);
    EXPECT_EQ(Copied(key), "");
    Store(key, "decoded picture");
    EXPECT_EQ(Copied(key), "decoded picture");
    WriteBytes(file, "other thumbnail");
    EXPECT_EQ(Copied(key), "");
    Age(file);
    Store(key, "next picture");
    EXPECT_EQ(Copied(key), "next picture");

    // Forgotten on the owner's word; a missing file is never shared.
    AlbumThumbForget(key.path);
    EXPECT_EQ(AlbumThumbCopy(key), 0u);
    fs::remove(file);
    Store(key, "lost");
    EXPECT_EQ(Copied(key), "");
    AlbumThumbClear();
}
