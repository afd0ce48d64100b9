// The process-wide cache of decoded thumbnails: a copy only while the file
// is unchanged (and settled) and for the same shaping, each copy the caller's own;
// and on real controls, a second album shows what a fresh decode shows and a
// refreshed thumbnail shows the file's new picture.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "ControlsTestSupport.h"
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

}  // namespace

TEST(AlbumThumbCache, CopiesOnlyWhileTheFileAndShapingAreTheSame) {
    AlbumThumbClear();
    const fs::path dir = controls_test::FreshDir("album-thumb-cache");
    const fs::path file = dir / "m1.jpg";
    WriteBytes(file, "first thumbnail");
    const AlbumThumbKey key{controls_test::W(file.string()), 512, 512, false};
    EXPECT_EQ(AlbumThumbCopy(key), 0u);

    // Written just now: it may be written again within its time's tick.
    const uint32_t early = Dib("early picture");
    AlbumThumbStore(key, early);
    GlobalFree(HGLOBAL(early));
    EXPECT_EQ(AlbumThumbCopy(key), 0u);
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
    const uint32_t fast = Dib("fast picture");
    AlbumThumbStore(later, fast);
    GlobalFree(HGLOBAL(fast));
    const uint32_t kept = AlbumThumbCopy(later);
    ASSERT_NE(kept, 0u);
    GlobalFree(HGLOBAL(kept));

    // Another shaping of the same file is another picture.
    const AlbumThumbKey others[] = {
        {key.path, 256, 512, false}, {key.path, 512, 256, false}, {key.path, 512, 512, true}};
    for (const AlbumThumbKey& k : others) EXPECT_EQ(AlbumThumbCopy(k), 0u);

    // The same file name with other bytes of the same length, at once: not the
    // kept picture. Nor is a file of the same bytes, times and name put in its place.
    const fs::path twin = dir / "twin.jpg";
    fs::copy_file(file, twin);
    fs::last_write_time(twin, fs::last_write_time(file));
    fs::rename(twin, file);
    EXPECT_EQ(AlbumThumbCopy(key), 0u);
    const uint32_t again = Dib("decoded picture");
    AlbumThumbStore(key, again);
    GlobalFree(HGLOBAL(again));
    const uint32_t same = AlbumThumbCopy(key);
    ASSERT_NE(same, 0u);
    GlobalFree(HGLOBAL(same));
    WriteBytes(file, "other thumbnail");
    EXPECT_EQ(AlbumThumbCopy(key), 0u);
    Age(file);
    const uint32_t next = Dib("next picture");
    AlbumThumbStore(key, next);
    GlobalFree(HGLOBAL(next));
    const uint32_t c = AlbumThumbCopy(key);
    ASSERT_NE(c, 0u);
    EXPECT_EQ(Bytes(c), "next picture");
    GlobalFree(HGLOBAL(c));

    // Forgotten on the owner's word; a missing file is never shared.
    AlbumThumbForget(key.path);
    EXPECT_EQ(AlbumThumbCopy(key), 0u);
    fs::remove(file);
    const uint32_t lost = Dib("lost");
    AlbumThumbStore(key, lost);
    GlobalFree(HGLOBAL(lost));
    EXPECT_EQ(AlbumThumbCopy(key), 0u);
    AlbumThumbClear();
}
