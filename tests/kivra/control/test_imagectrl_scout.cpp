// Scout lines, grid and caliper through IDispatch: scout lines and labels in
// layer 1 with ids that stay unique while layer 0 comes and goes, their font
// and colour, the grid's lines, and one composed picture checked at known
// pixels (also written out for a person to look at under Xvfb).
#include <functional>
#include <map>
#include <set>

#include "kivra/overlay/CDrawObj.h"
#include "kivra/overlay/CDrawText.h"
#include "kivra/overlay/CPenHolder.h"
#include "support/WindowPixels.h"
#include "imagectrl_display_support.h"

using namespace imagectrl_test;

namespace {

LONG Scout(Control& c, LONG x1, LONG y1, LONG x2, LONG y2, const char16_t* label) {
    VARIANT s = Str(label);
    VARIANT r;
    VariantInit(&r);
    EXPECT_EQ(c.Call(u"AddScoutLine", DISPATCH_METHOD, {Var(x1), Var(y1), Var(x2), Var(y2), s}, &r), S_OK);
    VariantClear(&s);
    return r.lVal;
}

LONG Line(Control& c, LONG x1, LONG y1, LONG x2, LONG y2) {
    VARIANT points = IntArray({x1, y1, x2, y2});
    LONG id = 0;
    VARIANT out;
    VariantInit(&out);
    out.vt = VT_BYREF | VT_I4;
    out.plVal = &id;
    EXPECT_EQ(c.Method(u"CreateObject", {Var(1003), points, out}), S_OK) << c.lastError;
    VariantClear(&points);
    return id;
}

// Every id of both layers; fails on a duplicate.
std::set<int32_t> Ids(Control& c) {
    std::set<int32_t> ids;
    for (int layer = 0; layer < 2; ++layer)
        for (CDrawObj* o : c.Object()->GetLayer(layer))
            EXPECT_TRUE(ids.insert(o->GetId()).second) << "id " << o->GetId() << " twice";
    return ids;
}

}  // namespace

TEST(ImageCtrlScout, LinesAndLabelsLiveInLayerOneWithUniqueIds) {
    Control c;
    ASSERT_EQ(c.Method(u"NewImage", {Var(256), Var(256), Var(8)}), S_OK);
    kivra::CImageCtrl* ctrl = c.Object();
    const LONG drawn = Line(c, 1, 1, 30, 30);
    const LONG a = Scout(c, 10, 10, 200, 10, u"");
    const LONG b = Scout(c, 100, 100, 100, 100, u"CC");
    ASSERT_NE(a, 0);
    ASSERT_NE(a, b);
    EXPECT_EQ(ctrl->GetLayer(1).size(), 4u) << "two lines and their labels";
    EXPECT_EQ(ctrl->GetLayer(0).size(), 1u);
    CDrawObj* line = ctrl->FindObject(b, &ctrl->GetLayer(1));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetType(), 1003);
    auto* label = dynamic_cast<CDrawText*>(line->GetLabel());
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(label->GetText(), "CC");
    EXPECT_EQ(label->GetLabelType(), 7);
    auto* pen = dynamic_cast<CPenHolder*>(line);
    EXPECT_EQ(pen->GetStyle(), PS_DOT);
    EXPECT_EQ(pen->GetColor(), COLORREF(0x0000FFFF));
    EXPECT_EQ(pen->GetWidth(), 0);
    Ids(c);

    // Lines at the ends of the coordinate range keep their labels' boxes within it, the right way round.
    for (LONG at : {LONG(INT32_MAX), LONG(INT32_MIN)}) {
        CDrawObj* far = ctrl->FindObject(Scout(c, at, at, at, at, u"F"), &ctrl->GetLayer(1));
        ASSERT_NE(far, nullptr);
        auto* box = dynamic_cast<CPositionHolder*>(far->GetLabel());
        ASSERT_NE(box, nullptr);
        RECT r{};
        box->GetRect(r);
        EXPECT_LE(r.left, r.right) << at;
        EXPECT_LE(r.top, r.bottom) << at;
        c.Method(u"RemoveScoutLine", {Var(far->GetId())});
    }
    EXPECT_EQ(ctrl->GetLayer(1).size(), 4u);

    // Every drawing of layer 0 goes: the scout lines keep their ids, and new ones are new.
    ASSERT_EQ(c.Method(u"DeleteObject", {Var(drawn)}), S_OK);
    EXPECT_TRUE(ctrl->GetLayer(0).empty());
    const LONG d = Scout(c, 5, 5, 50, 50, u"N");
    EXPECT_NE(d, a);
    EXPECT_NE(d, b);
    const std::set<int32_t> ids = Ids(c);
    EXPECT_EQ(ids.size(), 6u);
    const LONG again = Line(c, 2, 2, 20, 20);
    EXPECT_EQ(ids.count(again), 0u) << "a new drawing takes no scout or label id";
    Ids(c);

    // RemoveScoutLine takes the line and its label; layer 0 stays.
    ASSERT_EQ(c.Method(u"RemoveScoutLine", {Var(a)}), S_OK);
    EXPECT_EQ(ctrl->GetLayer(1).size(), 4u);
    EXPECT_EQ(ctrl->GetLayer(0).size(), 1u);
    ASSERT_EQ(c.Method(u"RemoveScoutLine", {Var(123456)}), S_OK) << "an unknown id: nothing";
    EXPECT_EQ(ctrl->GetLayer(1).size(), 4u);

    // Colour applies to lines added later; LoadFrame keeps the lines, Load drops them.
    ASSERT_EQ(c.Put(u"ScoutLineForeColor", Var(0x000000FF)), S_OK);
    const LONG red = Scout(c, 0, 0, 10, 10, u"R");
    EXPECT_EQ(dynamic_cast<CPenHolder*>(ctrl->FindObject(red, nullptr))->GetColor(), COLORREF(0xFF));
    EXPECT_EQ(dynamic_cast<CPenHolder*>(ctrl->FindObject(b, nullptr))->GetColor(), COLORREF(0xFFFF));
    ASSERT_EQ(c.Method(u"RemoveAllScoutLine", {}), S_OK);
    EXPECT_TRUE(ctrl->GetLayer(1).empty());
    EXPECT_EQ(ctrl->GetLayer(0).size(), 1u);

    const std::string ct = kPydicom + "CT_small.dcm";
    if (std::filesystem::exists(ct)) {
        ASSERT_EQ(c.Load(ct), S_OK);
        Scout(c, 0, 0, 10, 10, u"X");
        ASSERT_EQ(c.Method(u"LoadFrame", {Var(1)}), S_OK) << c.lastError;
        EXPECT_EQ(ctrl->GetLayer(1).size(), 2u) << "LoadFrame keeps scout lines";
        ASSERT_EQ(c.Load(ct), S_OK);
        EXPECT_TRUE(ctrl->GetLayer(1).empty()) << "Load removes them";
    }
}

TEST(ImageCtrlScout, FontVisibilityAndSwitches) {
    Control c;
    ASSERT_EQ(c.Method(u"NewImage", {Var(128), Var(128), Var(8)}), S_OK);
    VARIANT none;
    VariantInit(&none);
    none.vt = VT_DISPATCH;
    none.pdispVal = nullptr;
    EXPECT_EQ(MethodCode(c, u"SetScoutLineFont", {none}), E_INVALIDARG);
    // Labels take the control's object font, so there is a font to change.
    IFontDisp* objectFont = MakeFont(u"DejaVu Sans", 12);
    VARIANT of;
    VariantInit(&of);
    of.vt = VT_DISPATCH;
    of.pdispVal = objectFont;
    ASSERT_EQ(c.Put(u"Font", of), S_OK);
    objectFont->Release();
    const LONG id = Scout(c, 10, 40, 100, 40, u"AX");
    CDrawObj* label = c.Object()->FindObject(id, nullptr)->GetLabel();
    RECT before{}, after{};
    dynamic_cast<CPositionHolder*>(label)->GetRect(before);
    IFontDisp* big = MakeFont(u"DejaVu Sans", 40);
    VARIANT f;
    VariantInit(&f);
    f.vt = VT_DISPATCH;
    f.pdispVal = big;
    ASSERT_EQ(c.Method(u"SetScoutLineFont", {f}), S_OK);
    big->Release();
    dynamic_cast<CPositionHolder*>(label)->GetRect(after);
    EXPECT_GT(after.bottom - after.top, before.bottom - before.top) << "the label takes the font";

    for (const char16_t* p : {u"ScoutLinesVisible", u"CaliperVisible"}) {
        ASSERT_EQ(c.Put(p, VarB(1)), S_OK);
        EXPECT_EQ(c.Get(p), -1);
        ASSERT_EQ(c.Put(p, VarB(0)), S_OK);
        EXPECT_EQ(c.Get(p), 0);
    }
    for (SHORT v : {SHORT(1), SHORT(-1), SHORT(0)}) {
        ASSERT_EQ(c.Put(u"ShowGrid", VarB(v)), S_OK);
        EXPECT_EQ(c.Get(u"ShowGrid"), v) << "read back as put";
    }
    ASSERT_EQ(c.Put(u"CaliperPosition", Var(5)), S_OK);
    EXPECT_EQ(c.Get(u"CaliperPosition"), 5);
}

// Grid lines at 0, 50, ... on a 200 x 200 layout at zoom 1; with a gap, cells of
// 50 separated by 10; calibrated 10 mm at 0.5 mm per pixel: 20 pixels.
TEST(ImageCtrlScout, GridLinesFallOnTheCells) {
    Control c(200, 200);
    ASSERT_EQ(c.Put(u"Appearance", Var(0)), S_OK);
    ASSERT_EQ(c.Method(u"NewImage", {Var(200), Var(200), Var(24)}), S_OK);
    ASSERT_EQ(c.Put(u"Stretch", VarB(0)), S_OK);
    ASSERT_EQ(c.Put(u"GridColor", Var(0x0000FF00)), S_OK);
    ASSERT_EQ(c.Put(u"ShowGrid", VarB(-1)), S_OK);
    auto columns = [&] {
        Shot s(c, 200, 200);
        std::vector<int> xs;
        for (int x = 0; x < 200; ++x) {
            int green = 0;
            for (int y = 0; y < 200; ++y) green += s.Rgb(x, y) == 0x00FF00;
            if (green > 60) xs.push_back(x);  // a dotted vertical line
        }
        return xs;
    };
    ASSERT_EQ(c.Method(u"SetGridData", {VarF(0), VarF(0), VarF(50), VarF(50), VarB(0), VarF(0), VarF(0)}), S_OK);
    EXPECT_EQ(columns(), (std::vector<int>{0, 50, 100, 150}));
    ASSERT_EQ(c.Method(u"SetGridData", {VarF(0), VarF(0), VarF(50), VarF(50), VarB(0), VarF(10), VarF(0)}), S_OK);
    EXPECT_EQ(columns(), (std::vector<int>{0, 50, 60, 110, 120, 170, 180}));
    ASSERT_EQ(c.Method(u"SetGridData", {VarF(0), VarF(0), VarF(1), VarF(50), VarB(0), VarF(0), VarF(0)}), S_OK);
    EXPECT_TRUE(columns().empty()) << "a step below 2 pixels draws nothing";
    c.Object()->GetCalibration() = CalibrationRecord{0.5f, 0.5f, plkUnitMm};
    ASSERT_EQ(c.Method(u"SetGridData", {VarF(0), VarF(0), VarF(40), VarF(40), VarB(-1), VarF(0), VarF(0)}), S_OK);
    EXPECT_EQ(columns(), (std::vector<int>{0, 80, 160}));
}

// Corner texts, a grid, a scout line with its label and a caliper in one paint.
TEST(ImageCtrlScout, ComposedPictureAtKnownPixels) {
    const int W = 320, H = 240;
    Control c(W, H);
    ASSERT_EQ(c.Put(u"Appearance", Var(0)), S_OK);
    ASSERT_EQ(c.Method(u"NewImage", {Var(W), Var(H), Var(24)}), S_OK);
    ASSERT_EQ(c.Put(u"Stretch", VarB(0)), S_OK);
    ASSERT_EQ(c.Method(u"Fill", {Var(0x00402020)}), S_OK);  // dark blue-grey
    c.Object()->GetCalibration() = CalibrationRecord{1.0f, 1.0f, plkUnitMm};
    ASSERT_EQ(c.Put(u"GridColor", Var(0x0000FF00)), S_OK);
    ASSERT_EQ(c.Method(u"SetGridData", {VarF(0), VarF(0), VarF(80), VarF(80), VarB(0), VarF(0), VarF(0)}), S_OK);
    ASSERT_EQ(c.Put(u"ShowGrid", VarB(-1)), S_OK);
    ASSERT_EQ(c.Put(u"ScoutLineForeColor", Var(0x000000FF)), S_OK);  // red
    Scout(c, 20, 150, 300, 150, u"SCOUT 12");
    ASSERT_EQ(c.Put(u"CaliperVisible", VarB(-1)), S_OK);
    ASSERT_EQ(c.Put(u"CaliperPosition", Var(1 | 8)), S_OK);  // right and bottom
    ASSERT_EQ(c.Put(u"ShowTopText", VarB(-1)), S_OK);
    ASSERT_EQ(c.Put(u"TopTextForeColor", Var(0x0000FFFF)), S_OK);  // yellow
    VARIANT t1 = Str(u"Patient \u00c5ngstr\u00f6m"), t2 = Str(u"W 400 C 40"), t3 = Str(u"IMG 7");
    ASSERT_EQ(c.Method(u"AddTopText", {Var(0), Var(1), t1}), S_OK);
    ASSERT_EQ(c.Method(u"AddTopText", {Var(2), Var(1), t2}), S_OK);
    ASSERT_EQ(c.Method(u"AddTopText", {Var(1), Var(1), t3}), S_OK);
    VariantClear(&t1), VariantClear(&t2), VariantClear(&t3);

    Shot s(c, W, H);
    // Exact colours for lines; text is smoothed, so near the colour counts too.
    auto countIn = [&](int x0, int y0, int x1, int y1, DWORD rgb) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const DWORD v = s.Rgb(x, y);
                int far = 0;
                for (int sh = 0; sh < 24; sh += 8)
                    far = std::max(far, std::abs(int((v >> sh) & 0xFF) - int((rgb >> sh) & 0xFF)));
                n += far < 80;
            }
        return n;
    };
    EXPECT_EQ(s.Rgb(200, 100), 0x402020u) << "the image";
    EXPECT_GT(countIn(79, 30, 82, 140, 0x00FF00), 30) << "grid column at 80";
    EXPECT_GT(countIn(100, 159, 140, 161, 0x00FF00), 10) << "grid row at 160";
    EXPECT_GT(countIn(100, 150, 200, 151, 0x0000FF), 30) << "the dotted scout line at y = 150";
    EXPECT_GT(countIn(20, 125, 90, 150, 0x0000FF), 10) << "its label above its first corner";
    EXPECT_GT(countIn(2, 0, 120, 16, 0x00FFFF), 20) << "top-left corner text";
    EXPECT_GT(countIn(2, H - 20, 120, H - 2, 0x00FFFF), 20) << "bottom-left corner text";
    EXPECT_GT(countIn(W - 60, 0, W, 16, 0x00FFFF), 10) << "top-right corner text";
    EXPECT_GT(countIn(W - 10, 60, W, 180, 0x00FFFF), 40) << "caliper ruler on the right";
    EXPECT_GT(countIn(60, H - 10, 260, H, 0x00FFFF), 40) << "caliper ruler at the bottom";

    // For a person to look at, when a folder is named: the screen (under Xvfb)
    // and the same paint as a picture file.
    if (const char* dir = std::getenv("ORVO_SHOT_DIR")) {
        InvalidateRect(c.hwnd, nullptr, TRUE);
        UpdateWindow(c.hwnd);
        for (int i = 0; i < 20; ++i) c.Pump(), usleep(20000);
        std::system(("import -window root '" + std::string(dir) + "/imagectrl-screen.png'").c_str());
        const std::string ppm = std::string(dir) + "/imagectrl-composed.ppm";
        std::ofstream out(ppm, std::ios::binary);
        out << "P6\n" << W << " " << H << "\n255\n";
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const DWORD v = s.Rgb(x, y);
                out.put(char(v & 0xFF)).put(char((v >> 8) & 0xFF)).put(char((v >> 16) & 0xFF));
            }
    }
}

using orvo_test::WindowPixels;

// Lines added, moved and removed one at a time repaint only their own boxes
// (drawing objects and scout lines with empty labels); the window then shows
// the very pixels of a whole repaint, at several zooms and pen widths.
TEST(ImageCtrlScout, ALineRepaintsOnlyItsBoxAndTheWindowMatchesAWholeRepaint) {
    const int W = 160, H = 120;
    struct View {
        bool stretch;
        float zoom;
    };
    for (View v : {View{false, 1.0f}, View{false, 1.5f}, View{false, 3.0f}, View{true, 1.0f}}) {
        for (LONG width : {0L, 1L, 3L}) {
            const std::string what =
                "zoom " + std::to_string(v.zoom) + (v.stretch ? " stretched" : "") + ", pen " + std::to_string(width);
            Control c(W, H);
            ASSERT_EQ(c.Put(u"Appearance", Var(0)), S_OK);
            ASSERT_EQ(c.Method(u"NewImage", {Var(100), Var(70), Var(24)}), S_OK);
            ASSERT_EQ(c.Method(u"Fill", {Var(0x00603020)}), S_OK);
            ASSERT_EQ(c.Put(u"Stretch", VarB(v.stretch ? -1 : 0)), S_OK);
            if (!v.stretch) {
                ASSERT_EQ(c.Put(u"Zoom", VarF(v.zoom)), S_OK);
            }
            ASSERT_EQ(c.Put(u"LineWidth", Var(width)), S_OK);
            ASSERT_EQ(c.Put(u"ForeColor", Var(0x0080FFFF)), S_OK);
            ASSERT_EQ(c.Put(u"ScoutLineForeColor", Var(0x0000FF00)), S_OK);
            std::vector<LONG> lines, scouts;
            for (LONG y = 5; y < 70; y += 3) lines.push_back(Line(c, 0, y, 99, y + 2));
            lines.push_back(Line(c, 20, 0, 20, 69));
            for (LONG x = 10; x < 100; x += 30) scouts.push_back(Scout(c, x, 0, x + 5, 69, u""));
            InvalidateRect(c.hwnd, nullptr, FALSE);
            UpdateWindow(c.hwnd);

            // Each change, then the paint of what it left to repaint.
            std::vector<std::function<void()>> changes = {
                [&] { c.Method(u"DeleteObject", {Var(lines[4])}); },
                [&] {
                    c.Put(u"ForeColor", Var(0x00FF40C0));  // a pen for objects still to be made
                    lines.push_back(Line(c, 3, 13, 97, 14));
                },
                [&] { c.Method(u"DeleteObject", {Var(lines[10])}); },
                [&] { lines.push_back(Line(c, 50, 2, 52, 68)); },
                [&] { c.Method(u"RemoveAllScoutLine", {}); },
                [&] { scouts.push_back(Scout(c, 70, 0, 75, 69, u"")); },
                [&] { scouts.push_back(Scout(c, -5, 30, 120, 30, u"")); },  // beyond the image
            };
            for (size_t n = 0; n < changes.size(); ++n) {
                changes[n]();
                // Nothing pending where the line lies outside the part of the image in view.
                RECT pending{};
                if (GetUpdateRect(c.hwnd, &pending, FALSE)) {
                    EXPECT_TRUE(pending.right - pending.left < W || pending.bottom - pending.top < H)
                        << what << ", change " << n << ": the whole view is repainted";
                } else {
                    EXPECT_GT(v.zoom, 1.0f) << what << ", change " << n << ": nothing to repaint";
                }
                UpdateWindow(c.hwnd);
                const auto partial = WindowPixels(c.hwnd, W, H);
                InvalidateRect(c.hwnd, nullptr, FALSE);
                UpdateWindow(c.hwnd);
                const auto whole = WindowPixels(c.hwnd, W, H);
                size_t differ = 0, first = 0;
                for (size_t i = 0; i < whole.size(); ++i)
                    if (partial[i] != whole[i] && differ++ == 0) first = i;
                EXPECT_EQ(differ, 0u) << what << ", change " << n << ": first at " << first % W << "," << first / W;
            }
        }
    }
}

// A line whose box lies off the client repaints nothing and leaves a pending
// whole-view repaint as it was; one in view adds its box, clipped to the
// client. Either way the view switches to partial repaints exactly when a
// box would have been added to a view not already wholly pending.
TEST(ImageCtrlScout, LinesOffTheClientAddNothingToRepaint) {
    const int W = 160, H = 120;
    enum Change { AddScout, RemoveScouts, AddLine, DeleteLine };
    struct Case {
        const char* name;
        Change change;
        LONG x1, y1, x2, y2;
        bool wholePending;  // the whole view invalid before the change
        bool expectBox;     // a box of the line's own is pending after it
    };
    const Case cases[] = {
        {"scout right of the client", AddScout, 1000, 0, 1005, 69, false, false},
        {"scout above the client", AddScout, 0, -400, 99, -390, false, false},
        {"scout off, view pending", AddScout, 1000, 0, 1005, 69, true, false},
        {"scout in view", AddScout, 30, 0, 35, 69, false, true},
        {"scout in view, view pending", AddScout, 30, 0, 35, 69, true, false},
        {"scout partly in view", AddScout, -500, 20, 50, 20, false, true},
        {"scouts removed, off", RemoveScouts, 1000, 0, 1005, 69, false, false},
        {"scouts removed, in view", RemoveScouts, 30, 0, 35, 69, false, true},
        {"line made off", AddLine, -900, -900, -800, -850, false, false},
        {"line made in view", AddLine, 10, 10, 60, 40, false, true},
        {"line deleted off", DeleteLine, 2000, 10, 2100, 40, false, false},
        {"line deleted, view pending", DeleteLine, 10, 10, 60, 40, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Control c(W, H);
        ASSERT_EQ(c.Put(u"Appearance", Var(0)), S_OK);
        ASSERT_EQ(c.Method(u"NewImage", {Var(100), Var(70), Var(24)}), S_OK);
        ASSERT_EQ(c.Put(u"Stretch", VarB(0)), S_OK);
        ASSERT_EQ(c.Put(u"Zoom", VarF(1.0f)), S_OK);
        LONG made = 0;
        if (k.change == RemoveScouts) Scout(c, k.x1, k.y1, k.x2, k.y2, u"");
        if (k.change == DeleteLine) made = Line(c, k.x1, k.y1, k.x2, k.y2);
        InvalidateRect(c.hwnd, nullptr, FALSE);
        UpdateWindow(c.hwnd);
        c.Object()->SetUseOffscreen(false);
        RECT pending{};
        ASSERT_FALSE(GetUpdateRect(c.hwnd, &pending, FALSE));
        if (k.wholePending) InvalidateRect(c.hwnd, nullptr, FALSE);

        switch (k.change) {
        case AddScout: Scout(c, k.x1, k.y1, k.x2, k.y2, u""); break;
        case RemoveScouts: ASSERT_EQ(c.Method(u"RemoveAllScoutLine", {}), S_OK); break;
        case AddLine: Line(c, k.x1, k.y1, k.x2, k.y2); break;
        case DeleteLine: ASSERT_EQ(c.Method(u"DeleteObject", {Var(made)}), S_OK); break;
        }

        const RECT client{0, 0, W, H};
        const BOOL any = GetUpdateRect(c.hwnd, &pending, FALSE);
        if (k.wholePending) {
            EXPECT_TRUE(any);
            EXPECT_TRUE(EqualRect(&pending, &client));
        } else if (!k.expectBox) {
            EXPECT_FALSE(any) << pending.left << "," << pending.top << " " << pending.right << "," << pending.bottom;
        } else {
            ASSERT_TRUE(any);
            EXPECT_FALSE(EqualRect(&pending, &client));
            // The box holds the line's ends that lie in view.
            for (POINT p : {POINT{k.x1, k.y1}, POINT{k.x2, k.y2}}) {
                c.Object()->LogicalToDevicePoint(p);
                if (!PtInRect(&client, p)) continue;
                EXPECT_TRUE(PtInRect(&pending, p)) << p.x << "," << p.y;
            }
        }
        EXPECT_EQ(c.Object()->GetUseOffscreen(), !k.wholePending) << "partial repaints";
    }
}

// A view whose lines alone move repaints their boxes from the image it kept
// under them. Every other change (window, zoom, pan, flip, colours, grid, size,
// pixels) must show through at once: after each change, and after each line
// move that follows one, the window shows what a control given the same calls
// and always repainted whole shows.
TEST(ImageCtrlScout, LinesMovedOverAChangingViewShowWhatAWholeRepaintShows) {
    const int W = 160, H = 120, w = 100, h = 70;
    TempDir dir;
    const std::string file = (dir.path / "ramp.dcm").string();
    std::vector<uint16_t> words;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) words.push_back(uint16_t(x * 37 + y * 11 + ((x / 7 + y / 5) % 2) * 900));
    if (!WriteDicom16(file, w, h, words, 12, false)) GTEST_SKIP() << "pydicom cannot write";

    Control partial(W, H), whole(W, H);
    std::vector<Control*> both{&partial, &whole};
    for (Control* c : both) {
        ASSERT_EQ(c->Put(u"Appearance", Var(0)), S_OK);
        ASSERT_EQ(c->Load(file), S_OK) << c->lastError;
        ASSERT_EQ(c->Put(u"ScoutLineForeColor", Var(0x0000FF00)), S_OK);
        ASSERT_EQ(c->Put(u"ForeColor", Var(0x0000FFFF)), S_OK);
        InvalidateRect(c->hwnd, nullptr, FALSE);
        UpdateWindow(c->hwnd);
    }
    int at = 10;
    std::map<Control*, LONG> drawn;
    // The viewer's two kinds of moving line: scout lines, and the localizer's plain line objects.
    auto moveLines = [&](Control& c) {
        c.Method(u"RemoveAllScoutLine", {});
        Scout(c, 0, at, w - 1, at, u"");
        Scout(c, at, 0, at + 3, h - 1, u"");
        if (drawn[&c]) c.Method(u"DeleteObject", {Var(drawn[&c])});
        drawn[&c] = Line(c, 2, h - at, w - 3, h - at - 1);
    };
    struct Change {
        const char* what;
        std::function<void(Control&)> apply;
    };
    const std::vector<Change> changes = {
        {"window",
         [](Control& c) {
             c.Method(u"SetWindowWidthCenter", {VarF(900), VarF(1500)});
         }},
        {"zoom", [](Control& c) { c.Put(u"Zoom", VarF(1.7f)); }},
        {"pan",
         [](Control& c) {
             c.Method(u"Pan", {Var(9), Var(6)});
         }},
        {"flip", [](Control& c) { c.Method(u"FlipHorizontal", {}); }},
        {"negative", [](Control& c) { c.Method(u"Negative", {}); }},
        {"back colour", [](Control& c) { c.Put(u"BackColor", Var(0x00402010)); }},
        {"grid", [](Control& c) { c.Put(u"ShowGrid", VarB(-1)); }},
        {"stretch", [](Control& c) { c.Put(u"Stretch", VarB(-1)); }},
        {"size", [](Control& c) { MoveWindow(c.hwnd, 0, 0, W - 30, H - 20, TRUE); }},
        {"scout lines hidden", [](Control& c) { c.Put(u"ScoutLinesVisible", VarB(0)); }},
        {"scout lines shown", [](Control& c) { c.Put(u"ScoutLinesVisible", VarB(-1)); }},
        {"objects hidden", [](Control& c) { c.Put(u"ObjectsVisible", VarB(0)); }},
    };
    auto compare = [&](const std::string& step) {
        UpdateWindow(partial.hwnd);
        InvalidateRect(whole.hwnd, nullptr, FALSE);
        UpdateWindow(whole.hwnd);
        const auto a = WindowPixels(partial.hwnd, W, H), b = WindowPixels(whole.hwnd, W, H);
        size_t differ = 0, first = 0;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i] && differ++ == 0) first = i;
        EXPECT_EQ(differ, 0u) << step << ": first at " << first % W << "," << first / W;
    };
    for (const Change& change : changes) {
        for (int moves = 0; moves < 3; ++moves) {
            at += 7;
            for (Control* c : both) moveLines(*c);
            compare(std::string("lines moved after ") + change.what);
        }
        for (Control* c : both) change.apply(*c);
        compare(change.what);
        // The change and a line move before one paint.
        for (Control* c : both) change.apply(*c);
        at += 5;
        for (Control* c : both) moveLines(*c);
        compare(std::string(change.what) + " with lines moved");
    }
}
