// A real cell leaves out the removal of scout lines it knows it does not
// hold (the viewer removes the lines of every cell at each step). Twin
// controls go through the same changes; the cell under test removes its lines
// through OleCell, its twin always through the control itself. After every
// change both must show the very same pixels, so any line the cell kept by
// leaving a removal out shows up.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "orvoview/viewer/engine/OleCell.h"
#include "platform/win32/windows.h"
#include "support/KivraScope.h"
#include "support/WindowPixels.h"

namespace {

using orvo::com::Variant;
using orvoview::viewer::MakeHostedCell;
using orvoview::viewer::OleCell;

constexpr int W = 96, H = 80;

struct Twin {
    std::unique_ptr<OleCell> cell = MakeHostedCell();
    bool reference = false;  // removals straight to the control

    OleCell& Cell() { return *cell; }
    orvo::forms::OleControl& Control() { return cell->Control(); }
    void Picture(LONG color) {
        Control().Call(u"NewImage", {Variant(LONG(64)), Variant(LONG(48)), Variant(LONG(24))});
        Control().Call(u"Fill", {Variant(color)});
    }
    void RemoveLines() {
        if (reference) Control().Call(u"RemoveAllScoutLine");
        else cell->RemoveAllScoutLine();
    }
    std::vector<uint32_t> Shown() {
        HWND h = Control().ControlWindow();
        InvalidateRect(h, nullptr, FALSE);
        SendMessageW(h, WM_PAINT, 0, 0);  // the hidden host's window paints when told to
        RECT client{};
        GetClientRect(h, &client);
        return orvo_test::WindowPixels(h, client.right, client.bottom);
    }
};

// One change made alike to both twins.
using Change = std::function<void(Twin&)>;

Change AddLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char16_t* label = u"") {
    return [=](Twin& t) {
        t.Cell().SetScoutLineForeColor(0x00FF00);
        t.Cell().AddScoutLine(x1, y1, x2, y2, label);
    };
}
const Change kRemove = [](Twin& t) { t.RemoveLines(); };

TEST(CellScoutLines, ACellLeavesOutOnlyRemovalsThatWouldRemoveNothing) {
    orvo_test::KivraScope kivra;
    if (!kivra.Registered()) GTEST_SKIP() << orvo_test::KivraScope::kNotBuilt;

    struct Case {
        const char* what;
        std::vector<Change> changes;
        bool endsOnLine;  // the last change leaves a scout line on show
    };
    const Change otherWrapper = [](Twin& t) {
        // Another cell object over the same control puts a line on it.
        OleCell again(t.Control());
        again.SetScoutLineForeColor(0x0000FF);
        again.AddScoutLine(5, 40, 60, 2, u"");
    };
    const Change newPicture = [](Twin& t) { t.Picture(0x402010); };
    const Change clear = [](Twin& t) { t.Cell().Clear(); };
    const Change objects = [](Twin& t) {
        // A drawing object kept and given back, as the frame cache restores them.
        SAFEARRAY* sa = SafeArrayCreateVector(VT_I4, 0, 4);
        LONG* p = nullptr;
        SafeArrayAccessData(sa, reinterpret_cast<void**>(&p));
        p[0] = 0, p[1] = 0, p[2] = 63, p[3] = 47;
        SafeArrayUnaccessData(sa);
        Variant points;
        points.vt = VT_ARRAY | VT_I4;
        points.parray = sa;
        LONG id = 0;
        Variant out;
        out.vt = VT_BYREF | VT_I4;
        out.plVal = &id;
        t.Control().Call(u"CreateObject", {Variant(LONG(1003)), points, out});
        const auto saved = t.Cell().SaveObjects();
        t.Cell().LoadObjects(saved);
    };
    const std::vector<Case> cases = {
        {"a cell that never held a line", {kRemove, kRemove}, false},
        {"a line, then steps without one", {AddLine(0, 10, 63, 12), kRemove, kRemove}, false},
        {"steps that move the line",
         {AddLine(0, 10, 63, 12), kRemove, AddLine(0, 30, 63, 30), kRemove, AddLine(3, 0, 3, 47)},
         true},
        {"a removal, then a line again", {kRemove, AddLine(10, 0, 50, 47), kRemove}, false},
        {"a labelled line, as the mammography label", {kRemove, AddLine(10, 5, 50, 40, u"RCC")}, true},
        {"a line from another cell object", {kRemove, otherWrapper}, true},
        {"removed after a line from another cell object", {kRemove, otherWrapper, kRemove}, false},
        {"a new picture over a line", {AddLine(0, 5, 63, 5), newPicture, kRemove, AddLine(0, 9, 63, 9)}, true},
        {"cleared, then a line", {kRemove, clear, newPicture, AddLine(1, 1, 60, 40)}, true},
        {"objects restored after a removal", {kRemove, objects, kRemove, AddLine(0, 20, 63, 20)}, true},
        {"objects restored over a line", {AddLine(0, 20, 63, 20), objects, kRemove}, false},
    };

    for (const Case& c : cases) {
        Twin cell, twin;
        twin.reference = true;
        for (Twin* t : {&cell, &twin}) {
            t->cell->Move(0, 0, W, H);
            t->Picture(0x203040);
        }
        for (size_t n = 0; n < c.changes.size(); ++n) {
            c.changes[n](cell);
            c.changes[n](twin);
            const auto got = cell.Shown(), want = twin.Shown();
            size_t differ = 0;
            for (size_t i = 0; i < want.size(); ++i) differ += got[i] != want[i];
            EXPECT_EQ(differ, 0u) << c.what << ", change " << n;
        }
        // The comparison has something to catch: the line the case ends on is on show.
        const auto before = twin.Shown();
        twin.Control().Call(u"RemoveAllScoutLine");
        EXPECT_EQ(twin.Shown() != before, c.endsOnLine) << c.what;
    }
}

}  // namespace
