// The engine on the real imaging control (Kivra through COM, offscreen):
// cells, decoder and scratch control showing pydicom's MR series and a
// DCMTK-made 8-bit multi-frame; every bitmap and attribute token goes away
// once the window closes.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>

#include "viewer_support.h"
#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/viewer/engine/OleCell.h"
#include "orvoview/viewer/engine/frmView.h"
#include "platform/com/objbase.h"
#include "platform/forms/core/Conversion.h"
#include "platform/forms/core/Strings.h"
#include "platform/forms/ControlRef.h"
#include "platform/forms/Form.h"
#include "platform/win32/handles.h"
#include "platform/win32/winbase.h"
#include "platform/win32/wingdi.h"
#include "support/HostedDecoder.h"
#include "support/KivraScope.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace viewer_test;
using orvoview::clsImages;
using orvoview::viewer::frmView;
using orvoview::viewer::OleCell;
using orvoview::viewer::ViewerParts;

using orvoview::viewer::MakeHostedCell;

const fs::path kMr = "/usr/lib/python3/dist-packages/pydicom/data/test_files/dicomdirtests/98892003/MR2";

// SetUp skips when the control or pydicom's MR files are absent. Most of the tests here hand an
// exam to ShowTwiceAndClose, which does the opening, the checks and the closing for them.
class RealCells : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(temp.Path() / "log");
        orvoview::SetLogFolder((temp.Path() / "log").string());
        if (!kivra.Registered()) GTEST_SKIP() << orvo_test::KivraScope::kNotBuilt;
        if (!fs::exists(kMr)) GTEST_SKIP() << "pydicom's test files are not installed";
    }
    void TearDown() override { orvoview::SetLogFolder(""); }

    // Shows every image twice in cell 1 (and the first again in cell 2),
    // then closes; bitmaps and attribute tokens seen must all be gone.
    void ShowTwiceAndClose(clsImages& exam, bool multiFrame) {
        // Declared before the view, so that the cells and the decoder, which it reaches through
        // bare pointers, outlive it.
        std::vector<std::unique_ptr<OleCell>> cells;
        ViewerParts parts;
        for (int i = 0; i < 2; ++i) {
            cells.push_back(MakeHostedCell());
            parts.cells.push_back(cells.back().get());
        }
        auto decoder = orvo_test::MakeDecoder();
        parts.decoder = decoder.get();
        parts.makeScratch = [] { return std::unique_ptr<orvoview::viewer::ICell>(MakeHostedCell()); };
        orvoview::clsExam header;
        std::set<uint32_t> bitmaps, tokens;
        // One cell: the layout at opening is the grid's (its own tests).
        for (const char16_t* key :
             {u"NumViewsX", u"NumViewsY", u"MRNumViewsX", u"MRNumViewsY", u"CTNumViewsX", u"CTNumViewsY"})
            orvoview::SettingsSet(orvoview::kStoreUser, orvoview::viewer::kViewSection, key, 1.0);
        {
            frmView view(parts);
            view.ShowMe(exam, 1, false, u"", u"", u"", 0, -2, nullptr, false, 0, u"", 0, header, false);
            EXPECT_EQ(view.MultiFrame(), multiFrame);
            if (multiFrame) {
                EXPECT_EQ(view.Images().Item(1)->NOF, 3);  // the exam file's 9 cut to the file's 3
                EXPECT_EQ(view.Cache().Count(), 3);
            }
            for (int32_t i = 1; i <= view.Images().Count(); ++i) {
                view.RefreshImage(i, 1);
                // For a multi-frame the bitmap is read from entry 1 whatever image is shown;
                // otherwise image i has entry i.
                const int32_t entry = multiFrame ? 1 : i;
                const auto first = view.Cache().Item(entry).hBitmap;
                EXPECT_NE(first, 0);
                // The handle is a signed 32-bit number. Going through uint32_t keeps it from being
                // sign-extended: 0x80000001 stays so and does not become 0xFFFFFFFF80000001, which
                // would name no object.
                EXPECT_EQ(GetObjectType(HGDIOBJ(uintptr_t(uint32_t(first)))), DWORD(OBJ_BITMAP));
                if (!multiFrame) {
                    // The same handle after a second request shows that the picture came from the
                    // cache.
                    view.RefreshImage(i, 1);
                    EXPECT_EQ(view.Cache().Item(entry).hBitmap, first) << "decoded again";
                }
                EXPECT_TRUE(cells[0]->IsImage());
                EXPECT_EQ(cells[0]->Tag(), orvo::forms::CStr(long(i)));
                bitmaps.insert(uint32_t(first));
                // An image may have no attributes. Zero is left out, as there is no token to look
                // up after closing.
                if (auto a = view.Cache().Item(entry).hAttributes) tokens.insert(uint32_t(a));
            }
            // Cell 2 lies outside the one-cell layout, yet an image can be sent to it by number.
            // Image 1 is then in a second cell, which closing has to empty as well.
            view.RefreshImage(1, 2);
            EXPECT_TRUE(cells[1]->IsImage());
            view.cmdClose_Click();
            EXPECT_FALSE(cells[0]->IsImage());
            EXPECT_FALSE(cells[1]->IsImage());
        }
        // The view is destroyed here, but the decoder and both cells still exist. The bitmaps must
        // therefore have been freed by the closing itself and not by the end of their users.
        // GetObjectType gives 0 for a handle that names no object.
        for (uint32_t b : bitmaps) EXPECT_EQ(GetObjectType(HGDIOBJ(uintptr_t(b))), 0u) << "bitmap left " << b;
        for (uint32_t t : tokens)
            EXPECT_EQ(orvo::ResolvePointer(t, orvo::PointerKind::OwnedDataSet, 0), nullptr) << "attributes left " << t;
    }

    orvo_test::KivraScope kivra;  // first in, last out
    orvo_test::TempDir temp{"orvo-viewer-real"};
};

TEST_F(RealCells, MrSeriesOfPydicomShowsFromTheCacheAndLeavesNothingBehind) {
    clsImages exam;
    int32_t id = 1;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(kMr)) files.push_back(e.path());
    // Sorted before numbering, since directory order is unspecified and the ids should be the same
    // on every run.
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
        orvoview::clsImage img;
        AsDicomFile(img, id++, 2, f);
        img.WindowWidth = 919;
        img.WindowCenter = 500;
        exam.Add(img);
    }
    ShowTwiceAndClose(exam, false);
}

TEST_F(RealCells, DcmtkMultiFrameAndAMissingFile) {
    // A 512x512 8-bit multi-frame: img2dcm makes one frame; three frames come from dcmodify-free dump2dcm.
    const fs::path dump = temp.Path() / "mf.dump", dcm = temp.Path() / "mf.dcm";
    {
        FILE* f = std::fopen(dump.c_str(), "w");
        ASSERT_NE(f, nullptr);
        // The pixel data line names a file after the equals sign, so dump2dcm reads the bytes from
        // pixels.raw. That file must hold exactly 3 frames of 512 by 512 bytes.
        std::fprintf(f,
                     "(0008,0016) UI =SecondaryCaptureImageStorage\n(0008,0018) UI [1.2.3.4.5.6.7]\n"
                     "(0008,0060) CS [OT]\n(0028,0002) US 1\n(0028,0004) CS [MONOCHROME2]\n(0028,0008) IS [3]\n"
                     "(0028,0010) US 512\n(0028,0011) US 512\n(0028,0100) US 8\n(0028,0101) US 8\n"
                     "(0028,0102) US 7\n(0028,0103) US 0\n(7fe0,0010) OB =%s\n",
                     (temp.Path() / "pixels.raw").c_str());
        std::fclose(f);
        FILE* raw = std::fopen((temp.Path() / "pixels.raw").c_str(), "wb");
        // Each row has one grey value, and each frame starts 40 higher than the one before. Frame
        // 2 starts at i = 262144: 512 + 40 = 552, and 552 & 0xFF = 40. The row term starts afresh
        // with each frame because 512 is a multiple of 256.
        for (int i = 0; i < 3 * 512 * 512; ++i) std::fputc((i / 512 + i / (512 * 512) * 40) & 0xFF, raw);
        // Both files must be closed before dump2dcm runs, or buffered bytes could be absent from
        // what it reads.
        std::fclose(raw);
    }
    const std::string cmd = "dump2dcm -q +E +te " + dump.string() + " " + dcm.string() + " 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    clsImages exam;
    orvoview::clsImage img;
    img.SetID(1);
    img.SetLargeID(1);
    img.NOF = 9;  // the exam file claims more frames than the file holds
    img.SetLargeFT(orvoview::kFtDicom);
    img.BitCount = 8;
    img.FileName = orvo::forms::FromUtf8(dcm.string());
    exam.Add(img);
    ShowTwiceAndClose(exam, true);
}

// The helper's checks hold for unreadable files too: each image must get a real bitmap, fill the
// cell under its own tag, and keep the same handle when asked for again.
TEST_F(RealCells, MissingAndTruncatedFilesShowTheNoPictureImage) {
    clsImages exam;
    const char16_t* files[] = {u"/nonexistent/file.dcm",
                               u"/usr/lib/python3/dist-packages/pydicom/data/test_files/MR_truncated.dcm"};
    for (int32_t i = 0; i < 2; ++i) {
        orvoview::clsImage img;
        img.SetID(i + 1);
        img.SetLargeID(i + 1);
        img.NOF = 1;
        img.SetLargeFT(orvoview::kFtDicom);
        img.FileName = files[i];
        exam.Add(img);
    }
    ShowTwiceAndClose(exam, false);
}

// The program's own decoder once: clsVImage's hidden form decodes CT_small,
// the cache keeps the bitmap and cell 1 shows it. Size as dcmdump reads it,
// stored values as pydicom reads them.
TEST_F(RealCells, CtSmallDecodedThroughTheWrapperReachesTheCellWithItsPixels) {
    const fs::path ct = "/usr/lib/python3/dist-packages/pydicom/data/test_files/CT_small.dcm";
    if (!fs::exists(ct)) GTEST_SKIP() << "pydicom's CT_small is not installed";
    if (Shell("command -v dcmdump").empty()) GTEST_SKIP() << "DCMTK's dcmdump is not installed";
    // Takes the number out of a line such as "(0028,0010) US 128": the tag is skipped and the
    // value after US is read. Without a match it stays -1, which the checks for more than 0 turn
    // into a failure.
    auto dumped = [&](const char* tag) {
        const std::string line = Shell(std::string("dcmdump -q +P ") + tag + " '" + ct.string() + "'");
        int value = -1;
        std::sscanf(line.c_str(), "%*s US %d", &value);
        return value;
    };
    const int rows = dumped("0028,0010"), columns = dumped("0028,0011");
    ASSERT_GT(rows, 0);
    ASSERT_GT(columns, 0);
    // Two opposite corners and two points off the diagonal, so that swapped axes or a flipped
    // image would read other pixels. For 128 by 128 they are (0, 0), (64, 32), (127, 127) and (10,
    // 100). The last one needs at least 28 rows.
    const std::pair<int, int> points[] = {{0, 0}, {columns / 2, rows / 4}, {columns - 1, rows - 1}, {10, rows - 28}};
    std::string script = "import array, pydicom; d = pydicom.dcmread('" + ct.string() +
                         "'); a = array.array('h' if d.PixelRepresentation else 'H', d.PixelData); print(";
    // Pixels are stored row by row, so a point is found at y * columns + x: (64, 32) in 128
    // columns is element 4160. The array type follows PixelRepresentation, signed or unsigned 16
    // bits.
    for (auto [x, y] : points) script += "a[" + std::to_string(y) + " * d.Columns + " + std::to_string(x) + "], ";
    script += ")";
    std::istringstream values(Shell("/usr/bin/python3 -c \"" + script + "\" 2>/dev/null"));
    std::vector<long> expected;
    for (long v; values >> v;) expected.push_back(v);
    // Error output is discarded, so a failed Python run shows only as too few numbers.
    if (expected.size() != std::size(points)) GTEST_SKIP() << "pydicom cannot be run";

    std::unique_ptr<orvoview::viewer::VImageDecoder> decoder;
    try {
        decoder = std::make_unique<orvoview::viewer::VImageDecoder>();
    } catch (const orvo::forms::RuntimeError& e) {
        FAIL() << "the wrapper's hidden form: " << orvo::forms::ToUtf8(e.Description());
    }
    auto cell = MakeHostedCell();
    ViewerParts parts;
    parts.cells.push_back(cell.get());
    parts.decoder = decoder.get();
    parts.makeScratch = [] { return std::unique_ptr<orvoview::viewer::ICell>(MakeHostedCell()); };
    for (const char16_t* key : {u"NumViewsX", u"NumViewsY", u"CTNumViewsX", u"CTNumViewsY"})
        orvoview::SettingsSet(orvoview::kStoreUser, orvoview::viewer::kViewSection, key, 1.0);
    clsImages exam;
    orvoview::clsImage record;
    exam.Add(AsDicomFile(record, 1, 1, ct));
    orvoview::clsExam header;
    // Kept outside the block, so that the handle can still be tested once the view is gone.
    uint32_t bitmap = 0;
    {
        frmView view(parts);
        view.ShowMe(exam, 1, false, u"", u"", u"", 0, -2, nullptr, false, 0, u"", 0, header, false);
        view.RefreshImage(1, 1);
        bitmap = uint32_t(view.Cache().Item(1).hBitmap);
        ASSERT_NE(bitmap, 0u);
        EXPECT_FALSE(decoder->View().IsImage()) << "the decoder keeps no copy: the bitmap moved to the cache";
        BITMAP bm{};
        ASSERT_NE(GetObject(HGDIOBJ(uintptr_t(bitmap)), sizeof(bm), &bm), 0);
        EXPECT_EQ(bm.bmWidth, columns);
        // The height of a bitmap may be given as negative for rows stored top down, so only its
        // size is compared.
        EXPECT_EQ(std::abs(bm.bmHeight), rows);
        EXPECT_EQ(bm.bmBitsPixel, 16);
        ASSERT_TRUE(cell->IsImage());
        EXPECT_EQ(cell->ImageWidth(), columns);
        EXPECT_EQ(cell->ImageHeight(), rows);
        // The objects' font follows the image: 20 points per 1,000 rows, from 512 rows up.
        EXPECT_NEAR(cell->FontSize(), std::max(512, rows) * 20.0 / 1000.0, 1e-4);
        for (size_t i = 0; i < std::size(points); ++i) {
            const auto [x, y] = points[i];
            SCOPED_TRACE("pixel " + std::to_string(x) + ", " + std::to_string(y));
            const orvo::com::Variant v =
                cell->Control().Call(u"PixelValue", {orvo::com::Variant(LONG(x)), orvo::com::Variant(LONG(y))});
            // lVal is meaningful only when the variant holds a 32-bit integer, so the type is
            // checked before the value is read.
            ASSERT_EQ(v.vt, VT_I4);
            EXPECT_EQ(v.lVal, expected[i]);
        }
        view.cmdClose_Click();
    }
    EXPECT_EQ(GetObjectType(HGDIOBJ(uintptr_t(bitmap))), 0u) << "bitmap left";
}

}  // namespace

namespace {

// What the end of the program does to the forms loaded since `before`: each
// unloaded in the order they were loaded, whoever holds it.
void UnloadFormsLoadedSince(const std::vector<orvo::forms::Form*>& before) {
    for (orvo::forms::Form* form : orvo::forms::Forms()) {
        if (std::find(before.begin(), before.end(), form) != before.end()) continue;
        // The list is read again for each form, because unloading one may take others with it. A
        // pointer no longer on the list is only compared and not followed.
        const std::vector<orvo::forms::Form*> now = orvo::forms::Forms();
        if (std::find(now.begin(), now.end(), form) != now.end()) form->Unload();
    }
}

}  // namespace

// A viewer closing after the forms were unloaded (the program's end) still
// clears its decoder and scratch cells: each takes a new hidden control.
TEST_F(RealCells, CellsOnHiddenFormsOutliveTheirFormsBeingUnloaded) {
    const fs::path ct = "/usr/lib/python3/dist-packages/pydicom/data/test_files/CT_small.dcm";
    if (!fs::exists(ct)) GTEST_SKIP() << "pydicom's CT_small is not installed";
    // Taken before the decoder and the scratch cell are made, so that only forms loaded from here
    // on are unloaded.
    const std::vector<orvo::forms::Form*> before = orvo::forms::Forms();
    std::unique_ptr<orvoview::viewer::VImageDecoder> decoder;
    try {
        decoder = std::make_unique<orvoview::viewer::VImageDecoder>();
    } catch (const orvo::forms::RuntimeError& e) {
        FAIL() << "the wrapper's hidden form: " << orvo::forms::ToUtf8(e.Description());
    }
    std::unique_ptr<OleCell> scratch = MakeHostedCell();
    for (orvoview::viewer::ICell* cell : {&decoder->View(), static_cast<orvoview::viewer::ICell*>(scratch.get())}) {
        cell->LoadAttributes(orvo::forms::FromUtf8(ct.string()));
        // Reading the modality, tag (0008,0060), proves that each cell has a working control
        // before its form goes.
        ASSERT_EQ(std::get<orvoview::String>(cell->GetAttributeValue(0x00080060, 0)), u"CT");
    }
    UnloadFormsLoadedSince(before);
    // The same cell objects are used again after their forms were unloaded. Clear must work first,
    // and loading the file once more must give the modality as before.
    for (orvoview::viewer::ICell* cell : {&decoder->View(), static_cast<orvoview::viewer::ICell*>(scratch.get())}) {
        cell->Clear();
        EXPECT_FALSE(cell->IsImage());
        cell->LoadAttributes(orvo::forms::FromUtf8(ct.string()));
        EXPECT_EQ(std::get<orvoview::String>(cell->GetAttributeValue(0x00080060, 0)), u"CT");
    }
}
