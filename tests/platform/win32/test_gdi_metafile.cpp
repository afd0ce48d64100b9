// Enhanced metafiles made by the recording DC, played back (with the stock
// pen and brush swapped for the caller's, as picture objects do), and
// Windows metafiles read record by record. Broken input gives errors.
#include "gdi_util.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

using namespace gdi_test;

namespace {

// Per-process name: concurrent test runs share the temp folder.
std::filesystem::path TempFile(const char* ext) {
    return std::filesystem::temp_directory_path() / ("orvo_gdi_test_" + std::to_string(getpid()) + ext);
}

HENHMETAFILE MakePicture() {
    HDC rec = CreateEnhMetaFileW(0, nullptr, nullptr, nullptr);
    EXPECT_NE(rec, 0u);
    EXPECT_EQ(GetObjectType(rec), OBJ_ENHMETADC);
    SelectObject(rec, GetStockObject(BLACK_PEN));
    SelectObject(rec, GetStockObject(WHITE_BRUSH));
    Rectangle(rec, 0, 0, 20, 20);
    HPEN green = CreatePen(PS_SOLID, 1, RGB(0, 255, 0));
    SelectObject(rec, green);
    MoveToEx(rec, 5, 10, nullptr);
    LineTo(rec, 15, 10);
    SelectObject(rec, GetStockObject(BLACK_PEN));
    DeleteObject(green);
    return CloseEnhMetaFile(rec);
}

struct Noted {
    HPEN pen;
    HBRUSH brush;
    int bkMode;
};

// The substitution picture objects do while playing a picture.
int CALLBACK_Play(HDC dc, HANDLETABLE* table, const ENHMETARECORD* r, int n, LPARAM data) {
    auto* noted = reinterpret_cast<Noted*>(data);
    if (r->iType == EMR_HEADER) {
        PlayEnhMetaFileRecord(dc, table, r, UINT(n));
        SelectObject(dc, GetStockObject(NULL_BRUSH));
        SelectObject(dc, noted->pen);
        SetBkMode(dc, noted->bkMode);
        return 1;
    }
    if (r->iType == EMR_SELECTOBJECT && (r->dParm[0] & ENHMETA_STOCK_OBJECT)) {
        DWORD index = r->dParm[0] & ~ENHMETA_STOCK_OBJECT;
        if (index == DWORD(BLACK_PEN)) {
            SelectObject(dc, noted->pen);
            return 1;
        }
        if (index == DWORD(WHITE_BRUSH)) {
            SelectObject(dc, noted->brush);
            return 1;
        }
    }
    PlayEnhMetaFileRecord(dc, table, r, UINT(n));
    return 1;
}

}  // namespace

TEST(GdiMetafile, RecordedPicturePlaysWithPenAndBrushSubstituted) {
    HENHMETAFILE emf = MakePicture();
    ASSERT_NE(emf, 0u);
    EXPECT_EQ(GetObjectType(emf), OBJ_ENHMETAFILE);
    ENHMETAHEADER hdr{};
    ASSERT_EQ(GetEnhMetaFileHeader(emf, sizeof hdr, &hdr), sizeof hdr);
    EXPECT_EQ(hdr.dSignature, ENHMETA_SIGNATURE);
    EXPECT_EQ(hdr.rclBounds.left, 0);
    EXPECT_EQ(hdr.rclBounds.right, 19);  // inclusive, the right edge left out as drawn
    EXPECT_EQ(hdr.rclBounds.bottom, 19);

    Canvas c(40, 40);
    HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    SelectObject(c.dc, red);
    SelectObject(c.dc, blue);
    Noted noted{red, blue, TRANSPARENT};
    RECT into{0, 0, 40, 40};
    ASSERT_TRUE(EnumEnhMetaFile(c.dc, emf, CALLBACK_Play, &noted, &into));
    EXPECT_EQ(c.Px(0, 20), kRed);                   // outline in the caller's pen
    EXPECT_EQ(c.Px(39, 20), kRed);                  // the picture fills the rectangle
    EXPECT_EQ(c.Px(20, 5), kBlue);                  // the picture's white fill took the caller's brush
    EXPECT_EQ(c.Px(20, 20) & 0x00FF00, 0x00FF00u);  // its own green line stays green
    // Playing leaves the DC as it was.
    EXPECT_EQ(GetCurrentObject(c.dc, OBJ_PEN), red);
    EXPECT_EQ(GetCurrentObject(c.dc, OBJ_BRUSH), blue);

    // Played as it is: black outline, white inside.
    Canvas plain(40, 40);
    plain.Clear(0x808080);
    ASSERT_TRUE(PlayEnhMetaFile(plain.dc, emf, &into));
    EXPECT_EQ(plain.Px(0, 20), kBlack);
    EXPECT_EQ(plain.Px(20, 5), kWhite);

    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(red);
    DeleteObject(blue);
    EXPECT_TRUE(DeleteEnhMetaFile(emf));
    EXPECT_FALSE(DeleteEnhMetaFile(emf));
}

TEST(GdiMetafile, BitsCopiesAndFiles) {
    HENHMETAFILE emf = MakePicture();
    UINT n = GetEnhMetaFileBits(emf, 0, nullptr);
    ASSERT_GT(n, sizeof(ENHMETAHEADER));
    std::vector<BYTE> bits(n);
    ASSERT_EQ(GetEnhMetaFileBits(emf, n, bits.data()), n);
    HENHMETAFILE copy = CopyEnhMetaFileA(emf, nullptr);
    std::vector<BYTE> again(n);
    ASSERT_EQ(GetEnhMetaFileBits(copy, n, again.data()), n);
    EXPECT_EQ(bits, again);
    auto path = TempFile(".emf");
    std::u16string wide = path.u16string();
    HENHMETAFILE saved = CopyEnhMetaFileW(emf, wide.c_str());
    ASSERT_NE(saved, 0u);
    HENHMETAFILE loaded = GetEnhMetaFileW(wide.c_str());
    ASSERT_NE(loaded, 0u);
    EXPECT_EQ(GetEnhMetaFileBits(loaded, 0, nullptr), n);
    std::filesystem::remove(path);
    EXPECT_EQ(GetEnhMetaFileW(wide.c_str()), 0u);
    for (HENHMETAFILE h : {emf, copy, saved, loaded}) DeleteEnhMetaFile(h);
}

TEST(GdiMetafile, BrokenEnhancedMetafilesAreRefused) {
    HENHMETAFILE emf = MakePicture();
    std::vector<BYTE> bits(GetEnhMetaFileBits(emf, 0, nullptr));
    GetEnhMetaFileBits(emf, UINT(bits.size()), bits.data());
    DeleteEnhMetaFile(emf);
    for (size_t cut : {size_t(0), size_t(40), size_t(88), bits.size() - 20, bits.size() - 1}) {
        EXPECT_EQ(SetEnhMetaFileBits(UINT(cut), bits.data()), 0u) << "cut at " << cut;
    }
    EXPECT_EQ(SetEnhMetaFileBits(UINT(bits.size()), nullptr), 0u);
    // A record claiming more bytes than the file has.
    std::vector<BYTE> bad = bits;
    DWORD headerSize;
    std::memcpy(&headerSize, bad.data() + 4, 4);
    DWORD huge = 0x7FFFFFF0;
    std::memcpy(bad.data() + headerSize + 4, &huge, 4);
    EXPECT_EQ(SetEnhMetaFileBits(UINT(bad.size()), bad.data()), 0u);
    // A wrong signature.
    bad = bits;
    bad[40] = 'X';
    EXPECT_EQ(SetEnhMetaFileBits(UINT(bad.size()), bad.data()), 0u);
    // The intact bytes load.
    HENHMETAFILE ok = SetEnhMetaFileBits(UINT(bits.size()), bits.data());
    EXPECT_NE(ok, 0u);
    DeleteEnhMetaFile(ok);
}

TEST(GdiMetafile, PlaybackSkipsRecordsWithShortParameters) {
    Canvas c(10, 10);
    // A rectangle record that claims only 2 of its 4 parameters.
    DWORD rec[4] = {EMR_RECTANGLE, 16, 1, 1};
    EXPECT_FALSE(PlayEnhMetaFileRecord(c.dc, nullptr, reinterpret_cast<const ENHMETARECORD*>(rec), 1));
    DWORD sel[3] = {EMR_SELECTOBJECT, 12, 5};  // index outside the table
    HGDIOBJ table[2] = {0, 0};
    EXPECT_FALSE(PlayEnhMetaFileRecord(c.dc, reinterpret_cast<HANDLETABLE*>(table),
                                       reinterpret_cast<const ENHMETARECORD*>(sel), 2));
    EXPECT_EQ(c.Map(kWhite).find('.'), std::string::npos);
}

namespace {

// Placeable header, METAHEADER, one META_POLYLINE of 3 points, EOF.
std::vector<BYTE> MakeWmf() {
    std::vector<BYTE> b;
    auto u16 = [&](unsigned v) {
        b.push_back(BYTE(v));
        b.push_back(BYTE(v >> 8));
    };
    auto u32 = [&](DWORD v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    u32(META_PLACEABLE_KEY);
    u16(0);
    u16(0);
    u16(0);
    u16(100);
    u16(50);  // bounding box
    u16(1440);
    u32(0);
    u16(0);  // checksum (not checked)
    const DWORD polyWords = 3 + 1 + 6, total = 9 + polyWords + 3;
    u16(1);
    u16(9);
    u16(0x300);
    u32(total);
    u16(0);
    u32(polyWords);
    u16(0);
    u32(polyWords);
    u16(META_POLYLINE);
    u16(3);
    u16(0);
    u16(0);
    u16(50);
    u16(25);
    u16(100);
    u16(0);
    u32(3);
    u16(META_EOF);
    return b;
}

int CollectFunctions(HDC, HANDLETABLE*, METARECORD* r, int, LPARAM data) {
    auto* out = reinterpret_cast<std::vector<METARECORD>*>(data);
    out->push_back(*r);
    return 1;
}

}  // namespace

TEST(GdiMetafile, WindowsMetafileRecords) {
    std::vector<BYTE> wmf = MakeWmf();
    for (size_t skip : {size_t(0), size_t(22)}) {  // with and without the placeable header
        HMETAFILE mf = SetMetaFileBitsEx(UINT(wmf.size() - skip), wmf.data() + skip);
        ASSERT_NE(mf, 0u) << skip;
        EXPECT_EQ(GetObjectType(mf), OBJ_METAFILE);
        std::vector<METARECORD> recs;
        ASSERT_TRUE(EnumMetaFile(0, mf, CollectFunctions, LPARAM(&recs)));
        ASSERT_EQ(recs.size(), 1u);
        EXPECT_EQ(recs[0].rdFunction, META_POLYLINE);
        EXPECT_EQ(recs[0].rdSize, 10u);
        EXPECT_EQ(recs[0].rdParm[0], 3);
        EXPECT_EQ(GetMetaFileBitsEx(mf, 0, nullptr), UINT(wmf.size() - 22));
        EXPECT_TRUE(DeleteMetaFile(mf));
    }
    auto path = TempFile(".wmf");
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(wmf.data() + 22, 1, wmf.size() - 22, f);
    std::fclose(f);
    HMETAFILE fromFile = GetMetaFileA(path.c_str());
    EXPECT_NE(fromFile, 0u);
    DeleteMetaFile(fromFile);
    std::filesystem::remove(path);
    // Truncated or inconsistent input.
    for (size_t cut : {size_t(10), size_t(30), wmf.size() - 6, wmf.size() - 2})
        EXPECT_EQ(SetMetaFileBitsEx(UINT(cut), wmf.data()), 0u) << cut;
    std::vector<BYTE> bad = wmf;
    bad[22] = 7;  // header type must be 1 or 2
    EXPECT_EQ(SetMetaFileBitsEx(UINT(bad.size()), bad.data()), 0u);
}

TEST(GdiMetafile, FillsAndImagesAreRecordedToo) {
    HDC rec = CreateEnhMetaFileW(0, nullptr, nullptr, nullptr);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT r{0, 0, 10, 10};
    FillRect(rec, &r, red);
    DeleteObject(red);
    // A 2×1 8-bit image at the right half.
    std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 2 * 4);
    auto* bi = reinterpret_cast<BITMAPINFO*>(info.data());
    bi->bmiHeader = {sizeof(BITMAPINFOHEADER), 2, 1, 1, 8, BI_RGB, 0, 0, 0, 2, 0};
    bi->bmiColors[0] = {255, 0, 0, 0};  // blue
    RGBQUAD green{0, 255, 0, 0};
    std::memcpy(info.data() + sizeof(BITMAPINFOHEADER) + 4, &green, 4);
    uint8_t pixels[4] = {0, 1, 0, 0};
    StretchDIBits(rec, 5, 0, 5, 10, 0, 0, 2, 1, pixels, bi, DIB_RGB_COLORS, SRCCOPY);
    HENHMETAFILE emf = CloseEnhMetaFile(rec);
    ASSERT_NE(emf, 0u);
    Canvas c(10, 10);
    RECT into{0, 0, 10, 10};
    ASSERT_TRUE(PlayEnhMetaFile(c.dc, emf, &into));
    EXPECT_EQ(c.Px(1, 5), kRed);
    EXPECT_EQ(c.Px(5, 5), kBlue);
    EXPECT_EQ(c.Px(9, 5), 0x00FF00u);
    DeleteEnhMetaFile(emf);
}

// DeleteObject tells a recording DC about an object it recorded, whatever
// other DCs live meanwhile: the picture deletes it too, once; an object the
// picture never used leaves no record, and one still selected elsewhere is
// refused.
TEST(GdiMetafile, ObjectsDeletedWhileRecordingAreDeletedInThePicture) {
    HDC other = CreateCompatibleDC(0);
    HDC rec = CreateEnhMetaFileW(0, nullptr, nullptr, nullptr);
    ASSERT_NE(rec, 0u);
    HPEN used = CreatePen(PS_SOLID, 1, RGB(0, 255, 0));
    HBRUSH unused = CreateSolidBrush(RGB(1, 2, 3));
    HPEN elsewhere = CreatePen(PS_SOLID, 2, RGB(9, 9, 9));
    HGDIOBJ before = SelectObject(other, elsewhere);
    SelectObject(rec, used);
    LineTo(rec, 10, 10);
    SelectObject(rec, GetStockObject(BLACK_PEN));
    EXPECT_TRUE(DeleteObject(used));
    EXPECT_TRUE(DeleteObject(unused));
    EXPECT_FALSE(DeleteObject(elsewhere));
    SelectObject(other, before);
    EXPECT_TRUE(DeleteObject(elsewhere));
    HENHMETAFILE emf = CloseEnhMetaFile(rec);
    ASSERT_NE(emf, HENHMETAFILE(0));
    int deletes = 0;
    EnumEnhMetaFile(
        0, emf,
        [](HDC, HANDLETABLE*, const ENHMETARECORD* r, int, LPARAM n) {
            if (r->iType == EMR_DELETEOBJECT) ++*reinterpret_cast<int*>(n);
            return 1;
        },
        &deletes, nullptr);
    EXPECT_EQ(deletes, 1);
    DeleteEnhMetaFile(emf);
    DeleteDC(other);
}
