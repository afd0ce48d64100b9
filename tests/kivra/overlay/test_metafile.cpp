// Metafile pictures: playback with the object's pen and brush, the built-in
// circles, proportional resizing, names that must stay in their folder, and
// Windows metafile loading.
#include <cstdio>
#include <fstream>

#include "kivra/overlay/CDrawEnhMetafile.h"
#include "kivra/overlay/CMetafile.h"
#include "platform/win32/winbase.h"
#include "platform/win32/winnls.h"
#include "shape_support.h"

using overlay_test::Canvas;
using shape_test::ReadRecord;
using shape_test::RecordOf;

namespace {

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00;  // as Canvas::Px reads them (0xRRGGBB)

// A 100 x 50 picture: a rectangle outlined with the stock black pen and filled
// with the stock white brush.
HENHMETAFILE StockPicture() {
    // Without a reference rectangle the bounds come from what is drawn. Rectangle excludes its
    // right and bottom edges, so they are 0..99 by 0..49.
    HDC rec = CreateEnhMetaFileW(0, nullptr, nullptr, nullptr);
    SelectObject(rec, GetStockObject(BLACK_PEN));
    SelectObject(rec, GetStockObject(WHITE_BRUSH));
    Rectangle(rec, 0, 0, 100, 50);
    // Closing ends the recording DC and returns the picture's handle, which the caller must free
    // with DeleteEnhMetaFile.
    return CloseEnhMetaFile(rec);
}

// Compares exact colours as Px returns them, so rgb must have a zero top byte or nothing matches.
int Count(const Canvas& c, uint32_t rgb) {
    int n = 0;
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) n += c.Px(x, y) == rgb;
    return n;
}

std::string LibraryFolder() {
    char16_t path[MAX_PATH] = {};
    // Asks for the module that contains CDrawEnhMetafile::Create, which need not be the running
    // executable. The path is then cut at its last forward slash.
    GetModuleFileNameW(ModuleFromAddress(reinterpret_cast<const void*>(&CDrawEnhMetafile::Create)), path, MAX_PATH);
    std::string p = orvo::Utf8FromUtf16(path);
    return p.substr(0, p.find_last_of('/'));
}

void WritePicture(const std::string& file) {
    HENHMETAFILE emf = StockPicture();
    // The first call, with no buffer, only returns the size; the second fills the vector. After
    // that the bits no longer depend on the handle, so it can be deleted before the file is
    // written.
    std::vector<BYTE> bits(GetEnhMetaFileBits(emf, 0, nullptr));
    GetEnhMetaFileBits(emf, UINT(bits.size()), bits.data());
    DeleteEnhMetaFile(emf);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement
    // and can be loaded as soon as the function returns.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bits.data()), std::streamsize(bits.size()));
}

}  // namespace

TEST(Metafile, StockPenAndBrushTakeTheObjectsColours) {
    HENHMETAFILE emf = StockPicture();
    ASSERT_NE(emf, 0u);
    // The rectangle is 100 x 50 like the picture, so it is drawn unscaled with its corner at (10,
    // 10). The top edge lies on y = 10, and a pen 3 wide covers rows 9 to 11.
    CDrawEnhMetafile pic(emf, RECT{10, 10, 110, 60});
    // The object has its own copy of the picture, since it must still have one after the source
    // handle is gone.
    DeleteEnhMetaFile(emf);
    ASSERT_NE(pic.GetPicture(), 0u);
    pic.CPenHolder::SetColor(RGB(255, 0, 0));
    pic.SetWidth(3);
    pic.CBrushHolder::SetFilled(true);
    pic.CBrushHolder::SetColor(RGB(0, 255, 0));
    Canvas c(130, 80);
    // A grey that is neither a stock colour nor one of the object's, so the counts of black and
    // white below see only what the picture painted.
    c.Fill(0x404040);
    pic.Draw(c.dc);
    EXPECT_EQ(c.Px(60, 35), kGreen);                              // inside: the object's brush
    for (int y : {9, 10, 11}) EXPECT_EQ(c.Px(60, y), kRed) << y;  // the object's pen, 3 wide
    EXPECT_EQ(c.Px(60, 12), kGreen);
    EXPECT_EQ(Count(c, 0x000000), 0);  // nothing of the stock black pen
    EXPECT_EQ(Count(c, 0xFFFFFF), 0);  // nor of the stock white brush
    EXPECT_EQ(c.Px(5, 5), 0x404040u);

    // A hollow object: the picture's fill is not painted.
    pic.CBrushHolder::SetFilled(false);
    // Wipes the first drawing, or its green inside would still be there to be read.
    c.Fill(0x404040);
    pic.Draw(c.dc);
    EXPECT_EQ(c.Px(60, 35), 0x404040u);
    EXPECT_EQ(c.Px(60, 11), kRed);
}

TEST(Metafile, TheSevenCirclesAreBuiltIn) {
    // The mixed spellings check that the built-in names are matched without regard to case.
    for (const char16_t* name : {u"circle_cross", u"CIRCLE_DARKNOISE", u"circle_dashoutline", u"circle_diaghatch",
                                 u"circle_empty", u"Circle_Fill", u"circle_lightnoise"}) {
        SCOPED_TRACE(orvo::Utf8FromUtf16(name));
        // An empty rectangle takes the picture's natural size, here 100 x 100, which is also the
        // size of the canvas below.
        CDrawEnhMetafile pic(name, RECT{0, 0, 0, 0});
        ASSERT_NE(pic.GetPicture(), 0u);
        EXPECT_EQ(pic.GetNaturalSize().cx, 100);
        EXPECT_EQ(pic.GetNaturalSize().cy, 100);
        EXPECT_TRUE(pic.GetKeepAspect());
        pic.CPenHolder::SetColor(RGB(255, 0, 0));
        pic.CBrushHolder::SetFilled(true);
        pic.CBrushHolder::SetColor(RGB(0, 255, 0));
        Canvas c(100, 100);
        c.Fill(0x404040);
        pic.Draw(c.dc);
        EXPECT_GT(Count(c, kRed), 20);
        EXPECT_EQ(Count(c, 0x000000), 0);
        EXPECT_EQ(Count(c, 0xFFFFFF), 0);
        if (std::u16string(name) == u"Circle_Fill") {
            EXPECT_EQ(c.Px(50, 50), kGreen);
        }
    }
}

TEST(Metafile, PlacedPicturesKeepTheirProportions) {
    HENHMETAFILE emf = StockPicture();  // bounds 0..99 x 0..49: natural 100 x 50
    // Zero width and height mean "place at natural size": right = 10 + 100 and bottom = 20 + 50.
    // Such a picture also keeps its proportions from then on.
    CDrawEnhMetafile pic(emf, RECT{10, 20, 10, 20});
    RECT r;
    pic.GetRect(r);
    EXPECT_TRUE(pic.GetKeepAspect());
    EXPECT_EQ(r.right, 110);
    EXPECT_EQ(r.bottom, 70);
    // The drag spans 200 x 20. At 2:1 the height is the limit, so the result is 40 x 20 and the
    // right edge lands on 50 instead of 210.
    pic.MoveHandle(1, 210, 40);  // the largest rectangle of the picture's shape inside the drag
    pic.GetRect(r);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 50);
    EXPECT_EQ(r.bottom, 40);
    // 200 x 100 already has the picture's shape, so the dragged corner is taken as it is.
    pic.MoveHandle(1, 210, 120);
    pic.GetRect(r);
    EXPECT_EQ(r.right, 210);
    EXPECT_EQ(r.bottom, 120);

    // With only the height missing, it follows from the width: 200 wide gives 100 high, from 10 to
    // 110.
    CDrawEnhMetafile flat(emf, RECT{10, 10, 210, 10});
    flat.GetRect(r);
    EXPECT_EQ(r.bottom, 110);

    // Both sides are given, so the rectangle is kept although 100 x 30 is not the picture's shape,
    // and later drags are free to distort it.
    CDrawEnhMetafile sized(emf, RECT{0, 0, 100, 30});
    EXPECT_FALSE(sized.GetKeepAspect());
    sized.MoveHandle(1, 50, 90);
    sized.GetRect(r);
    EXPECT_EQ(r.right, 50);
    EXPECT_EQ(r.bottom, 90);
    DeleteEnhMetaFile(emf);
}

TEST(Metafile, NamesAreLookedForOnlyInTheLibrarysFolder) {
    std::string folder = LibraryFolder();
    WritePicture(folder + "/shapes_test_beside.emf");
    // This file really exists one level up, so for the names leading to it an empty picture means
    // that the name was refused, not that nothing was found.
    WritePicture(folder + "/../shapes_test_outside.emf");

    // The name is given without an extension; the .emf is added in the search.
    CDrawEnhMetafile beside(u"shapes_test_beside", RECT{0, 0, 0, 0});
    EXPECT_NE(beside.GetPicture(), 0u);
    for (const char16_t* name :
         {u"../shapes_test_outside", u"..\\shapes_test_outside", u"sub/../../shapes_test_outside",
          u"/tmp/shapes_test_outside", u"C:\\shapes_test_outside", u""}) {
        CDrawEnhMetafile pic(name, RECT{0, 0, 0, 0});
        EXPECT_EQ(pic.GetPicture(), 0u) << orvo::Utf8FromUtf16(name);
    }

    // A record naming a file outside loads nothing and draws a plain rectangle.
    CDrawEnhMetafile named(u"../shapes_test_outside", RECT{2, 2, 20, 20});
    named.CPenHolder::SetColor(RGB(255, 0, 0));
    // The name goes through the record unchanged even though it loads nothing, so writing the
    // object again does not lose it.
    std::unique_ptr<CDrawObj> back = ReadRecord(RecordOf(&named));
    ASSERT_NE(back, nullptr);
    auto* pic = static_cast<CDrawEnhMetafile*>(back.get());
    EXPECT_EQ(pic->GetPicture(), 0u);
    EXPECT_EQ(pic->GetName(), u"../shapes_test_outside");
    Canvas c(24, 24);
    pic->Draw(c.dc);
    // The fallback outline of {2, 2, 20, 20}: the left edge is on column 2 and the right one on
    // 19, as GDI excludes the right coordinate.
    EXPECT_EQ(c.Px(2, 10), kRed);
    EXPECT_EQ(c.Px(19, 10), kRed);

    std::remove((folder + "/shapes_test_beside.emf").c_str());
    std::remove((folder + "/../shapes_test_outside.emf").c_str());
}

TEST(Metafile, PicturesWithANameAreWrittenByName) {
    CDrawEnhMetafile pic(u"circle_cross", RECT{0, 0, 50, 50});
    ASSERT_NE(pic.GetPicture(), 0u);
    std::vector<uint8_t> b = RecordOf(&pic);
    // Six bytes of type and length, 54 of fixed fields, then the 12 characters of the name, one
    // byte each and with no terminator.
    ASSERT_EQ(b.size(), 6u + 54 + 12);
    EXPECT_EQ(b[6 + 46], 1);  // kind 1
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[6 + 54]), 12), "circle_cross");

    // Bits that are no metafile leave the object without a picture.
    PHOutStream o;
    o.WriteI16(plkToolEnhMetafile);
    // The length covers the body only: a 2-byte version and 13 integers make 54, plus the 8 bytes
    // of data. The twelfth integer, at body offset 46, is the kind, here 0 for embedded bits, and
    // the last one is their size.
    o.WriteI32(54 + 8);
    o.WriteU16(1);
    for (int32_t v : {1, 0, 1, 0, 0, 0, 0, 10, 10, 0, 0, 0, 8}) o.WriteI32(v);
    o.WriteBytes("garbage!", 8);
    // Unreadable picture data does not make the registry refuse the record: the object comes back,
    // only without a picture.
    std::unique_ptr<CDrawObj> junk = ReadRecord(o.Data());
    ASSERT_NE(junk, nullptr);
    EXPECT_EQ(static_cast<CDrawEnhMetafile*>(junk.get())->GetPicture(), 0u);
}

TEST(Metafile, WindowsMetafilesLoadOrStayEmpty) {
    std::string dir = testing::TempDir();
    // The returned path is a temporary where it is used below, so its c_str() is valid only during
    // the CMetafile constructor.
    auto write = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        std::string path = dir + name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    };
    // Header (type 1, 9 words), a polyline of two points, the end record.
    auto plain = [](uint16_t type) {
        PHOutStream o;
        o.WriteU16(type);
        o.WriteU16(9);
        o.WriteU16(0x300);
        // Sizes are counted in 16-bit words: 9 for the header, 8 for the polyline and 3 for the
        // end record, 20 in all.
        o.WriteU32(9 + 8 + 3);
        o.WriteU16(0);
        o.WriteU32(8);
        o.WriteU16(0);
        // Two words for this size, one for the function and five parameters (the point count and
        // two x, y pairs) make 8, which is also the largest record named in the header.
        o.WriteU32(8);
        o.WriteU16(META_POLYLINE);
        for (int16_t v : {2, 1, 2, 30, 40}) o.WriteI16(v);
        o.WriteU32(3);
        o.WriteU16(0);
        return o.Data();
    };
    std::vector<uint8_t> wmf = plain(1);
    CMetafile good(write("shapes_plain.wmf", wmf).c_str());
    ASSERT_NE(good.GetHandle(), 0u);
    EXPECT_FALSE(good.IsPlaceable());
    ASSERT_GE(good.GetObjectCount(), 1);
    EXPECT_EQ(good.GetObjectAt(0)->rdFunction, META_POLYLINE);
    // Indices are checked at both ends: -1 and the count itself give null.
    EXPECT_EQ(good.GetObjectAt(-1), nullptr);
    EXPECT_EQ(good.GetObjectAt(good.GetObjectCount()), nullptr);

    CMetafile type3(write("shapes_type3.wmf", plain(3)).c_str());
    EXPECT_EQ(type3.GetHandle(), 0u);

    PHOutStream placeable;
    // The placeable header takes 22 bytes and comes before the ordinary one. Its last word, the
    // checksum, is written as 0, not as the XOR of the words before it, and the file must load all
    // the same.
    placeable.WriteU32(META_PLACEABLE_KEY);
    placeable.WriteU16(0);
    for (int16_t v : {0, 0, 1440, 720}) placeable.WriteI16(v);
    placeable.WriteU16(1440);
    placeable.WriteU32(0);
    placeable.WriteU16(0);
    std::vector<uint8_t> full = placeable.Data();
    full.insert(full.end(), wmf.begin(), wmf.end());
    CMetafile placed(write("shapes_placed.wmf", full).c_str());
    ASSERT_NE(placed.GetHandle(), 0u);
    EXPECT_TRUE(placed.IsPlaceable());
    EXPECT_EQ(placed.GetPlaceableHeader().right, 1440);
    EXPECT_EQ(placed.GetPlaceableHeader().unitsPerInch, 1440);
    EXPECT_GE(placed.GetObjectCount(), 1);

    // The key followed by too little: no handle, no records.
    std::vector<uint8_t> shortFile(full.begin(), full.begin() + 30);
    // 30 bytes hold the whole placeable header but only 8 of the 18 bytes of the metafile header
    // after it.
    CMetafile cut(write("shapes_short.wmf", shortFile).c_str());
    EXPECT_EQ(cut.GetHandle(), 0u);
    EXPECT_EQ(cut.GetObjectCount(), 0);
    CMetafile missing((dir + "shapes_no_such.wmf").c_str());
    EXPECT_EQ(missing.GetHandle(), 0u);
    for (const char* name : {"shapes_plain.wmf", "shapes_type3.wmf", "shapes_placed.wmf", "shapes_short.wmf"})
        std::remove((dir + name).c_str());
}
