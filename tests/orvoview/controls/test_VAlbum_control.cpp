// The album on real controls: imaging-control cells made through COM from
// the built Kivra, the layout from the persisted properties, thumbnails read
// once from files (a missing or broken one shows the no-picture image), and
// the test-thumbnail switch writing into the work folder.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ControlsTestSupport.h"
#include "orvoview/controls/VAlbum.h"
#include "orvoview/controls/frmImageInfo.h"
#include "orvoview/core/mdlClassTools.h"
#include "orvoview/core/mdlSettings.h"
#include "platform/com/objbase.h"
#include "platform/forms/ControlRef.h"
#include "platform/forms/Form.h"
#include "platform/forms/Screen.h"
#include "test_VAlbumSupport.h"
#include "tools/fixtures/SmallFiles.h"

using namespace orvoview;
using namespace orvo::forms;
namespace fs = std::filesystem;

namespace {

bool KivraReady() {
    static const bool ready = [] {
        CoInitialize(nullptr);
#ifdef KIVRA_LIBRARY
        if (void* lib = dlopen(KIVRA_LIBRARY, RTLD_NOW | RTLD_LOCAL)) {
            auto reg = reinterpret_cast<HRESULT (*)()>(dlsym(lib, "DllRegisterServer"));
            return reg && reg() == S_OK;
        }
#endif
        return false;
    }();
    return ready;
}

class frmAlbumHost : public Form {
public:
    // 340 x 180 pixels of album: three columns of 98 x 80 and two rows.
    frmAlbumHost()
        : Form(FormDesign{u"frmAlbumHost",
                          9000,
                          7000,
                          {{u"ScaleMode", vbPixels}},
                          {{u"VAlbum1", &Make<VAlbum>, -1, 0, 0, 340 * 15, 180 * 15, {}}}}) {}
    Ctl<VAlbum> VAlbum1{this, u"VAlbum1"};
};

void WriteFile(const fs::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST(VAlbumControl, LaysOutCellsAndCachesEachThumbnail) {
    if (!KivraReady()) GTEST_SKIP() << "Kivra is not built";
    Screen().SetLogicalDpiForTesting(96);
    const fs::path dir = controls_test::FreshDir("album-thumbs");
    auto host = New<frmAlbumHost>();
    host->Show();
    VAlbum& album = *host->VAlbum1;
    PropertyBag design;
    design.WriteProperty(u"TDistance", 12L, 7L);
    design.WriteProperty(u"AllowMultiSelect", true, false);
    album.ReadProperties(design);
    EXPECT_EQ(album.TDistance(), 8);  // the saved gap has no effect at run time
    album.Move(0, 0, 340, 180);
    ASSERT_EQ(album.NumControlsX(), 3);
    ASSERT_EQ(album.NumControlsY(), 2);
    EXPECT_EQ(album.CellsMade(), 6);
    EXPECT_FLOAT_EQ(album.vImg(2)->Left(), 8 + 106);

    auto list = album_test::MakeList(7, [&](clsImage& img, int i) {
        const fs::path thumb = dir / ("m" + std::to_string(100 + i) + ".jpg");
        if (i == 3) WriteFile(thumb, {'n', 'o', 't', ' ', 'a', ' ', 'j', 'p', 'g'});  // broken
        else if (i != 5) WriteFile(thumb, orvo::fixtures::GreyJpeg(112, 84, i));      // 5 is missing
        img.Thumbnail = controls_test::W(thumb.string());
        img.Compress = int16_t(i % 3);
    });
    album.ImagesCollection(list);
    EXPECT_TRUE(album.VScroll1().Enabled());
    EXPECT_EQ(album.VScroll1().Max(), 1);
    for (int i = 1; i <= 6; ++i) EXPECT_NE(list->Item(i)->Dib, 0u) << i;  // 3 and 5: the no-picture image
    EXPECT_EQ(list->Item(7)->Dib, 0u);
    // Missing and broken thumbnails are no error worth a message.
    EXPECT_EQ(controls_test::ReadAll(controls_test::LogPath()).find("Load image Error"), std::string::npos);
    const uint32_t cached = list->Item(5)->Dib;
    album.VScroll1().Value(1);  // the user scrolls: images 4 to 7, cells 5 and 6 empty
    EXPECT_EQ(album.Model().TagOf(1), 4);
    EXPECT_EQ(album.Model().TagOf(5), 0);
    EXPECT_EQ(list->Item(5)->Dib, cached);  // not made again
    bool isImage = album.vImg(2)->Get(u"IsImage").boolVal != 0;
    EXPECT_TRUE(isImage);

    // Once the file is there, RefreshThumbnail reads it again.
    WriteFile(dir / "m105.jpg", orvo::fixtures::GreyJpeg(112, 84, 5));
    album.RefreshThumbnail(5);
    EXPECT_NE(list->Item(5)->Dib, 0u);
    EXPECT_EQ(album.Model().TagOf(2), 5);

    // A wider album: four columns, the first row follows.
    album.Move(0, 0, 340 + 106, 180);
    EXPECT_EQ(album.NumControlsX(), 4);
    EXPECT_EQ(album.CellsMade(), 8);
    album.SetTSize(4, 1000, false);
    EXPECT_EQ(album.TWidth(), 8);
    EXPECT_EQ(album.THeight(), 512);
    EXPECT_EQ(album.NumControlsX(), 4);  // no new layout without bResize

    // "Properties..." opens the information window on the focused image.
    album.Model().SelectOneImage(2);
    album.Model().MenuClick(80);
    EXPECT_TRUE(Default<frmImageInfo>().pVisible);
    ReleaseDefault<frmImageInfo>();

    // An empty list empties every cell and disables the bar.
    album.ImagesCollection(album_test::MakeList(0));
    EXPECT_FALSE(album.VScroll1().Enabled());
    EXPECT_EQ(album.VScroll1().Value(), 0);
    host->Hide();
}

TEST(VAlbumControl, TestThumbnailsGoToTheWorkFolder) {
    const String p1 = AlbumTestThumbPath(1), p6 = AlbumTestThumbPath(6);
    ASSERT_FALSE(p1.empty());
    EXPECT_EQ(p1.rfind(WorkFolder(), 0), 0u);
    EXPECT_EQ(controls_test::U8(p6).substr(controls_test::U8(p6).size() - 7), "006.bmp");
    EXPECT_EQ(controls_test::U8(p1).find("C:"), std::string::npos);
    EXPECT_TRUE(AlbumTestThumbPath(7).empty());
    EXPECT_TRUE(AlbumTestThumbPath(0).empty());
}

}  // namespace
