// The magnifying glass on the real imaging control (offscreen): pydicom's
// CT_small goes to the glass in full precision with the source's window, an
// 8-bit img2dcm file as the display copy, and a file dcmodify made "MG"
// shows the source with output values 0..63 only while the glass is up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/core/mdlSettings.h"
#include "orvoview/viewer/engine/OleCell.h"
#include "orvoview/viewer/fullscreen/MagnifierOleControl.h"
#include "platform/forms/core/Strings.h"
#include "platform/win32/winbase.h"
#include "platform/win32/wingdi.h"
#include "support/KivraScope.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace orvoview::viewer;
using orvoview::String;

// The tests read this file from the system's Python packages and skip when it is not there. They
// must not change it.
const fs::path kCtSmall = "/usr/lib/python3/dist-packages/pydicom/data/test_files/CT_small.dcm";

// Keeps settings in memory so that a test can read back what the glass wrote. The first argument
// is ignored: values are told apart by section and key alone.
struct MemoryStore : orvoview::SettingsStore {
    std::map<std::pair<String, String>, orvoview::SettingValue> values;
    std::optional<orvoview::SettingValue> Get(int, const String& s, const String& k) override {
        auto it = values.find({s, k});
        if (it == values.end()) return std::nullopt;
        return it->second;
    }
    void Set(int, const String& s, const String& k, const orvoview::SettingValue& v) override { values[{s, k}] = v; }
};

// The brightest output value of the control's windowed image.
int Brightest(OleCell& cell) {
    // The block holds a header, the colour table and the pixels in one piece. This function owns
    // it and must unlock and free it.
    const uint32_t mem = cell.GetPreviewDib();
    if (!mem) return -1;
    const auto* h = static_cast<const BITMAPINFOHEADER*>(GlobalLock(mem));
    // Up to 8 bits a colour count of 0 means the full table, 256 entries at 8 bits. Deeper images
    // are read as having no table.
    const size_t colours = h->biBitCount <= 8 ? (h->biClrUsed ? h->biClrUsed : 1u << h->biBitCount) : 0;
    const auto* bits = reinterpret_cast<const uint8_t*>(h) + h->biSize + colours * 4;
    // DIB rows are padded to 4 bytes: at 8 bits a width of 96 takes 96 bytes, a width of 97 takes
    // 100.
    const size_t stride = ((size_t(h->biWidth) * h->biBitCount + 31) / 32) * 4;
    // The height is negative in a top-down DIB, so only its size counts.
    const size_t bytes = stride * size_t(std::abs(h->biHeight));
    int best = 0;
    if (h->biBitCount == 8) {
        const auto* pal = reinterpret_cast<const uint8_t*>(h) + h->biSize;
        // An 8-bit pixel is an index into 4-byte palette entries. The first byte of an entry,
        // blue, stands for the output value, which holds for grey palettes.
        for (size_t i = 0; i < bytes; ++i) best = std::max<int>(best, pal[bits[i] * 4]);
    } else {
        best = *std::max_element(bits, bits + bytes);
    }
    GlobalUnlock(mem);
    GlobalFree(mem);
    return best;
}

class FullScreenGlassReal : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(temp.Path() / "log");
        orvoview::SetLogFolder((temp.Path() / "log").string());
        // A skip here leaves out the test body, but TearDown still runs, so it has to work when
        // the store was never set.
        if (!kivra.Registered()) GTEST_SKIP() << orvo_test::KivraScope::kNotBuilt;
        if (!fs::exists(kCtSmall)) GTEST_SKIP() << "pydicom's test files are not installed";
        orvoview::SetSettingsStore(&store);
    }
    void TearDown() override {
        // The store is a member of the fixture, so the global pointer must be cleared before the
        // fixture is destroyed.
        orvoview::SetSettingsStore(nullptr);
        orvoview::SetLogFolder("");
    }
    // The control and the record must name the same file, because LoadView is given only the
    // record while the source control already holds the image.
    void Load(const fs::path& file) {
        source->Control().Call(u"Load",
                               {orvo::com::Variant(std::u16string_view(orvo::forms::FromUtf8(file.string())))});
        record.SetLargeFT(orvoview::kFtDicom);
        record.FileName = orvo::forms::FromUtf8(file.string());
    }

    orvo_test::KivraScope kivra;  // first in, last out
    orvo_test::TempDir temp{"orvo-glass-real"};
    MemoryStore store;
    // Both cells are built with the fixture, before SetUp runs its checks. They come after kivra
    // so that they are destroyed before it.
    std::unique_ptr<OleCell> source = MakeHostedCell(), glass = MakeHostedCell();
    // These wrappers refer to the two cells and must stay declared below them.
    OleMagnifierControl src{source->Control(), *source}, lens{glass->Control(), *glass};
    orvoview::clsImage record;
};

TEST_F(FullScreenGlassReal, CtSmallInFullPrecisionWithTheSourcesWindow) {
    Load(kCtSmall);
    // The window is set before LoadView, as the glass is expected to take it over from the source.
    source->SetWindowWidthCenter(350, 40);
    clsMagnGlass g;
    g.InitView(&lens, &src, true);
    g.LoadView(record);
    ASSERT_TRUE(glass->IsImage());
    EXPECT_EQ(glass->ImageBitCount(), source->ImageBitCount());
    // More than 8 bits shows that the glass got the full pixel data and not an 8-bit display copy.
    EXPECT_GT(glass->ImageBitCount(), 8);
    EXPECT_FLOAT_EQ(glass->WindowWidth(), 350);
    EXPECT_FLOAT_EQ(glass->WindowCenter(), 40);
    int32_t x = 40, y = 30;
    g.MovePan(x, y, false);
    g.ShowView();
    EXPECT_TRUE(glass->Visible());
    EXPECT_TRUE(g.HideView());
    EXPECT_FALSE(glass->Visible());
    EXPECT_EQ(orvoview::SettingToLong(store.values.at({u"Forms\\View", u"CTDarkerORG"})), 0);
}

TEST_F(FullScreenGlassReal, EightBitImg2dcmUsesTheDisplayCopy) {
    const fs::path jpg = temp.Path() / "grey.jpg", dcm = temp.Path() / "grey.dcm";
    // The gradient runs from black to white, so the picture spans the grey range. The && makes a
    // failure of either tool skip the test.
    const std::string cmd = "convert -size 96x64 gradient:black-white '" + jpg.string() + "' && img2dcm '" +
                            jpg.string() + "' '" + dcm.string() + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "convert or img2dcm failed";
    Load(dcm);
    ASSERT_EQ(source->ImageBitCount(), 8);
    clsMagnGlass g;
    g.InitView(&lens, &src, true);
    g.LoadView(record);
    ASSERT_TRUE(glass->IsImage());
    EXPECT_EQ(glass->ImageWidth(), source->ImageWidth());
    // Compares output values after windowing, so a glass that showed the copy darker or brighter
    // would fail.
    EXPECT_EQ(Brightest(*glass), Brightest(*source));
    g.HideView();
}

TEST_F(FullScreenGlassReal, MammogramSourceIsDarkenedOnlyWhileTheGlassIsUp) {
    const fs::path mg = temp.Path() / "mg.dcm";
    // Works on a copy because dcmodify changes the file in place, and -nb keeps no backup.
    fs::copy_file(kCtSmall, mg);
    if (std::system(("dcmodify -nb -m '(0008,0060)=MG' '" + mg.string() + "' >/dev/null 2>&1").c_str()) != 0)
        GTEST_SKIP() << "dcmodify failed";
    Load(mg);
    source->SetWindowWidthCenter(350, 40);
    const int before = Brightest(*source);
    // Without a source brighter than 63 the check against 63 below would pass even if nothing was
    // darkened.
    ASSERT_GT(before, 63);
    clsMagnGlass g;
    g.InitView(&lens, &src, true);
    g.LoadView(record);
    EXPECT_LE(Brightest(*source), 63);
    g.HideView();
    // HideView must bring back the source's exact output, not just lift the limit.
    EXPECT_EQ(Brightest(*source), before);
    EXPECT_EQ(orvoview::SettingToLong(store.values.at({u"Forms\\View", u"MGDarkerORG"})), 1);
}

}  // namespace
