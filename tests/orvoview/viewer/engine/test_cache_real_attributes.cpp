// One CT slice in three cells of the real imaging control at once: every
// cell draws it with its rescale (pydicom's CT_small, intercept -1024), the
// same as a control that loaded the file itself, and the window closes
// without leaving a token or a temporary file behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>

#include "viewer_support.h"
#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/viewer/engine/OleCell.h"
#include "orvoview/viewer/engine/frmView.h"
#include "platform/forms/core/Conversion.h"
#include "platform/forms/core/Strings.h"
#include "platform/win32/handles.h"
#include "platform/win32/winbase.h"
#include "platform/win32/wingdi.h"
#include "support/EnvScope.h"
#include "support/HostedDecoder.h"
#include "support/KivraScope.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace viewer_test;
using orvoview::viewer::AttrValue;
using orvoview::viewer::frmView;
using orvoview::viewer::MakeHostedCell;
using orvoview::viewer::OleCell;
using orvoview::viewer::ViewerParts;

const fs::path kCt = "/usr/lib/python3/dist-packages/pydicom/data/test_files/CT_small.dcm";
constexpr int32_t kTagRescaleIntercept = 0x00281052;

double Number(const AttrValue& v) {
    if (const double* d = std::get_if<double>(&v)) return *d;
    if (const orvoview::String* t = std::get_if<orvoview::String>(&v)) return orvo::forms::Val(*t);
    return NAN;
}

// A packed DIB of the image as the cell draws it, freed on the way out.
struct Preview {
    std::vector<uint8_t> bytes;
    explicit Preview(OleCell& cell) {
        const HGLOBAL h = HGLOBAL(cell.GetPreviewDib());
        if (!h) return;
        const SIZE_T size = GlobalSize(h);
        if (const void* p = GlobalLock(h)) {
            bytes.assign(static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + size);
            GlobalUnlock(h);
        }
        GlobalFree(h);
    }
    const BITMAPINFOHEADER& Header() const { return *reinterpret_cast<const BITMAPINFOHEADER*>(bytes.data()); }
    // The grey drawn at column x, row y from the top (blue of a colour pixel).
    int Grey(int x, int y) const {
        const BITMAPINFOHEADER& h = Header();
        const int bits = h.biBitCount;
        const size_t colours = bits <= 8 ? (h.biClrUsed ? h.biClrUsed : (1u << bits)) : 0;
        const size_t masks = h.biCompression == BI_BITFIELDS ? 12 : 0;
        const size_t offset = h.biSize + masks + colours * 4;
        const size_t stride = (size_t(h.biWidth) * bits + 31) / 32 * 4;
        const size_t row = h.biHeight > 0 ? size_t(h.biHeight - 1 - y) : size_t(y);
        const uint8_t* px = bytes.data() + offset + row * stride;
        if (bits == 8) return bytes[h.biSize + masks + px[x] * 4];  // the palette's blue
        return px[size_t(x) * (bits / 8)];
    }
};

size_t TempCopies() {
    WCHAR folder[MAX_PATH * 4] = {};
    GetTempPathW(MAX_PATH * 4, folder);
    size_t n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(orvo::forms::ToUtf8(folder), ec))
        n += e.path().filename().string().rfind("att", 0) == 0;
    return n;
}

class RealCacheAttributes : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(temp.Path() / "log");
        orvoview::SetLogFolder((temp.Path() / "log").string());
        // The copies are counted in a temporary folder of this test's own: other
        // tests running at the same time make and remove theirs in the shared one.
        fs::create_directories(temp.Path() / "tmp");
        tmp.emplace("TMPDIR", (temp.Path() / "tmp").string());
        if (!kivra.Registered()) GTEST_SKIP() << orvo_test::KivraScope::kNotBuilt;
        if (!fs::exists(kCt)) GTEST_SKIP() << "pydicom's CT_small is not installed";
        if (Shell("command -v dcmdump").empty()) GTEST_SKIP() << "DCMTK's dcmdump is not installed";
    }
    void TearDown() override {
        orvoview::SetLogFolder("");
        tmp.reset();
    }

    orvo_test::KivraScope kivra;  // first in, last out
    orvo_test::TempDir temp{"orvo-viewer-cache-real"};
    std::optional<orvo_test::EnvScope> tmp;
};

TEST_F(RealCacheAttributes, OneCtSliceInThreeCellsIsDrawnWithItsRescaleInEach) {
    // The oracles: the rescale as dcmdump reads it, a stored value as pydicom reads it.
    auto dumped = [&](const char* tag) {
        const std::string line = Shell(std::string("dcmdump -q +P ") + tag + " '" + kCt.string() + "'");
        const size_t open = line.find('['), close = line.find(']');
        return open == std::string::npos || close == std::string::npos
                   ? NAN
                   : std::strtod(line.substr(open + 1, close - open - 1).c_str(), nullptr);
    };
    const double intercept = dumped("0028,1052"), slope = dumped("0028,1053");
    ASSERT_FALSE(std::isnan(intercept));
    ASSERT_FALSE(std::isnan(slope));
    ASSERT_NE(intercept, 0) << "the file's rescale must matter for this test";
    const int x = 64, y = 64;
    std::istringstream out(Shell("/usr/bin/python3 -c \"import array, pydicom; d = pydicom.dcmread('" + kCt.string() +
                                 "'); a = array.array('h' if d.PixelRepresentation else 'H', d.PixelData); print(a[" +
                                 std::to_string(y) + " * d.Columns + " + std::to_string(x) + "])\" 2>/dev/null"));
    long stored = 0;
    if (!(out >> stored)) GTEST_SKIP() << "pydicom cannot be run";
    // A window just above the pixel's modality value: drawn dark grey with the
    // rescale, white without it.
    const double modality = stored * slope + intercept;
    const float width = 400, center = float(modality + 50);
    const double expected = std::clamp(((modality - (center - 0.5)) / (width - 1) + 0.5) * 255.0, 0.0, 255.0);

    auto reference = MakeHostedCell();
    reference->Control().Call(u"Load", {orvo::com::Variant(std::u16string_view(orvo::forms::FromUtf8(kCt.string())))});
    reference->SetWindowWidthCenter(width, center);
    const Preview wanted(*reference);
    ASSERT_FALSE(wanted.bytes.empty());
    EXPECT_NEAR(wanted.Grey(x, y), expected, 2.0) << "the control's own drawing of the file";

    std::vector<std::unique_ptr<OleCell>> cells;
    ViewerParts parts;
    for (int i = 0; i < 3; ++i) {
        cells.push_back(MakeHostedCell());
        parts.cells.push_back(cells.back().get());
    }
    auto decoder = orvo_test::MakeDecoder();
    parts.decoder = decoder.get();
    parts.makeScratch = [] { return std::unique_ptr<orvoview::viewer::ICell>(MakeHostedCell()); };
    for (const char16_t* key : {u"NumViewsX", u"CTNumViewsX"})
        orvoview::SettingsSet(orvoview::kStoreUser, orvoview::viewer::kViewSection, key, 3.0);
    for (const char16_t* key : {u"NumViewsY", u"CTNumViewsY"})
        orvoview::SettingsSet(orvoview::kStoreUser, orvoview::viewer::kViewSection, key, 1.0);
    orvoview::clsImages exam;
    orvoview::clsImage record;
    exam.Add(AsDicomFile(record, 1, 1, kCt));
    orvoview::clsExam header;
    const size_t copiesBefore = TempCopies();
    uint32_t list = 0;
    {
        frmView view(parts);
        view.ShowMe(exam, 1, false, u"", u"", u"", 0, -2, nullptr, false, 0, u"", 0, header, false);
        // Shown in each cell in turn, then again in cell 1 while the others keep it.
        for (int32_t cell : {1, 2, 3, 1}) view.RefreshImage(1, cell);
        list = uint32_t(view.Cache().Item(1).hAttributes);
        for (size_t i = 0; i < cells.size(); ++i) {
            SCOPED_TRACE("cell " + std::to_string(i + 1));
            OleCell& cell = *cells[i];
            ASSERT_TRUE(cell.IsImage());
            EXPECT_EQ(uint32_t(cell.Control().Get(u"ImageHandle").lVal), uint32_t(view.Cache().Item(1).hBitmap))
                << "borrowed, not copied";
            EXPECT_EQ(Number(cell.GetAttributeValue(kTagRescaleIntercept, 0)), intercept);
            cell.SetWindowWidthCenter(width, center);
            const Preview drawn(cell);
            ASSERT_FALSE(drawn.bytes.empty());
            EXPECT_EQ(drawn.Header().biWidth, wanted.Header().biWidth);
            EXPECT_NEAR(drawn.Grey(x, y), expected, 2.0);
            EXPECT_TRUE(drawn.bytes == wanted.bytes) << "drawn otherwise than the file loaded by the control";
        }
        view.cmdClose_Click();
        for (auto& cell : cells) EXPECT_FALSE(cell->IsImage());
    }
    EXPECT_EQ(orvo::ResolvePointer(list, orvo::PointerKind::OwnedDataSet, 0), nullptr) << "attributes left";
    EXPECT_EQ(TempCopies(), copiesBefore) << "a copy's file was left behind";
}

}  // namespace
