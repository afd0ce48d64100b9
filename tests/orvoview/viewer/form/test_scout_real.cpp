// The localizer lines on the real calculator (Velkor) and the real imaging
// control (Kivra), both through COM, on pydicom's CT study with two
// localizers and five axial slices. The expected end points are worked out
// here from each file's Image Position, Image Orientation and Pixel Spacing
// (read with DCMTK's dcmdump): where one image's rectangle crosses the other
// image's plane, in the other image's pixels.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>

#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/viewer/engine/OleCell.h"
#include "orvoview/viewer/engine/ViewerTopText.h"
#include "orvoview/viewer/engine/frmView.h"
#include "orvoview/viewer/engine/viewer_support.h"
#include "orvoview/viewer/form/scout_support.h"
#include "orvoview/viewer/form/clsScout.h"
#include "platform/com/objbase.h"
#include "platform/forms/core/Conversion.h"
#include "platform/win32/windows.h"
#include "platform/win32/winreg.h"
#include "support/TempDir.h"
#include "support/WindowPixels.h"
#include "tools/fixtures/PhantomSeries.h"

namespace {

namespace fs = std::filesystem;
using namespace orvoview;
using namespace orvoview::viewer;
using orvo::com::Variant;
using Ints = std::vector<int32_t>;

const fs::path kStudy = "/usr/lib/python3/dist-packages/pydicom/data/test_files/dicomdirtests/98892001";
const char* const kFiles[] = {"CT2N/6293", "CT2N/6924", "CT5N/2062", "CT5N/2392",
                              "CT5N/2693", "CT5N/3023", "CT5N/3353"};

// One attribute's value as dcmdump prints it between brackets (numbers as they stand).
std::string Attribute(const fs::path& file, const char* tag) {
    const std::string cmd = "dcmdump -q +P " + std::string(tag) + " '" + file.string() + "' 2>/dev/null";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buffer[512];
        while (fgets(buffer, sizeof buffer, p)) out += buffer;
        pclose(p);
    }
    const size_t open = out.find('['), close = out.find(']');
    if (open != std::string::npos && close != std::string::npos && close > open)
        return out.substr(open + 1, close - open - 1);
    // US values print without brackets: "(0028,0010) US 16 ..."
    std::istringstream line(out);
    std::string tagText, vr, value;
    line >> tagText >> vr >> value;
    return value;
}

std::vector<double> Numbers(const std::string& text) {
    std::vector<double> v;
    std::stringstream s(text);
    std::string part;
    while (std::getline(s, part, '\\')) v.push_back(std::stod(part));
    return v;
}

String Wide(const std::string& s) { return String(s.begin(), s.end()); }

struct Geometry {
    std::array<double, 3> position{}, row{}, column{};
    double rowSpacing = 0, columnSpacing = 0;  // between rows, between columns
    int rows = 0, columns = 0;
};

using P3 = std::array<double, 3>;
P3 Plus(P3 a, P3 b, double s = 1) { return {a[0] + s * b[0], a[1] + s * b[1], a[2] + s * b[2]}; }
double Dot(P3 a, P3 b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
P3 Cross(P3 a, P3 b) { return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}; }

// Where a's rectangle (from its first pixel, columns x spacing along the row
// direction, rows x spacing down) crosses b's plane, in b's pixel units.
std::vector<std::array<double, 2>> Crossing(const Geometry& a, const Geometry& b) {
    const P3 p0 = a.position;
    const P3 p1 = Plus(p0, a.row, a.columns * a.columnSpacing);
    const P3 p2 = Plus(p1, a.column, a.rows * a.rowSpacing);
    const P3 p3 = Plus(p0, a.column, a.rows * a.rowSpacing);
    const P3 corners[4] = {p0, p1, p2, p3};
    const P3 normal = Cross(b.row, b.column);
    std::vector<std::array<double, 2>> points;
    for (int i = 0; i < 4; ++i) {
        const P3 s = corners[i], e = corners[(i + 1) % 4];
        const double ds = Dot(Plus(s, b.position, -1), normal), de = Dot(Plus(e, b.position, -1), normal);
        if (ds == de || ((ds > 0) == (de > 0) && ds != 0)) continue;
        const double t = ds / (ds - de);
        if (t < 0 || t >= 1) continue;
        const P3 q = Plus(Plus(s, Plus(e, s, -1), t), b.position, -1);
        points.push_back({Dot(q, b.row) / b.columnSpacing, Dot(q, b.column) / b.rowSpacing});
    }
    return points;
}

// The calculator's whole pixels against the exact crossing: within half a
// pixel. Beyond the left or top edge (below -0.5) it rounds towards zero,
// up to one pixel more; such ends lie outside the image.
void ExpectLine(const Ints& got, const std::vector<std::array<double, 2>>& want, const std::string& what) {
    ASSERT_EQ(want.size(), 2u) << what;
    ASSERT_EQ(got.size(), 4u) << what;
    auto near = [](int32_t v, double exact) { return std::fabs(v - exact) <= (exact < -0.5 ? 1.5 : 0.5); };
    const bool same =
        near(got[0], want[0][0]) && near(got[1], want[0][1]) && near(got[2], want[1][0]) && near(got[3], want[1][1]);
    const bool swapped =
        near(got[0], want[1][0]) && near(got[1], want[1][1]) && near(got[2], want[0][0]) && near(got[3], want[0][1]);
    EXPECT_TRUE(same || swapped) << what << ": got " << got[0] << "," << got[1] << " " << got[2] << "," << got[3]
                                 << " want " << want[0][0] << "," << want[0][1] << " " << want[1][0] << ","
                                 << want[1][1];
}

Ints IntsOf(const Variant& v) {
    Ints out;
    if (!(v.vt & VT_ARRAY) || !v.parray) return out;
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(v.parray, 1, &lower);
    SafeArrayGetUBound(v.parray, 1, &upper);
    for (LONG i = lower; i <= upper; ++i) {
        Variant item;
        if ((v.vt & VT_TYPEMASK) == VT_VARIANT) {
            SafeArrayGetElement(v.parray, &i, item.Put());
        } else {
            LONG x = 0;
            SafeArrayGetElement(v.parray, &i, &x);
            item = Variant(x);
        }
        VariantChangeType(&item, &item, 0, VT_I4);
        out.push_back(item.lVal);
    }
    return out;
}

// A cell that keeps the reference lines it passes on to the real control.
class KeepingCell : public OleCell {
public:
    using OleCell::OleCell;
    void AddScoutLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const String& label) override {
        OleCell::AddScoutLine(x1, y1, x2, y2, label);
        lines.push_back({x1, y1, x2, y2});
    }
    std::vector<Ints> lines;
};

class RealScout : public testing::Test {
protected:
    void SetUp() override {
        com.emplace(temp.Path());
        bool kivra = false, velkor = false;
#if defined(KIVRA_LIBRARY) && defined(VELKOR_LIBRARY)
        kivra = scout_test::RegisterComServer(KIVRA_LIBRARY);
        velkor = scout_test::RegisterComServer(VELKOR_LIBRARY);
#endif
        if (!kivra || !velkor) GTEST_SKIP() << "libkivra.so and libvelkor.so are not built in this build folder";
        if (!fs::exists(kStudy)) GTEST_SKIP() << "pydicom's test files are not installed";
        if (std::system("dcmdump --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "DCMTK's dcmdump is missing";
    }
    // The study's records, localizers first, as the exam data would give
    // them. spacingScale multiplies every Pixel Spacing.
    void MakeImages(clsImages& list, double spacingScale) {
        int32_t id = 0;
        for (const char* name : kFiles) {
            const fs::path file = kStudy / name;
            Geometry g;
            const auto pos = Numbers(Attribute(file, "0020,0032"));
            const auto ori = Numbers(Attribute(file, "0020,0037"));
            const auto sp = Numbers(Attribute(file, "0028,0030"));
            g.position = {pos[0], pos[1], pos[2]};
            g.row = {ori[0], ori[1], ori[2]};
            g.column = {ori[3], ori[4], ori[5]};
            g.rowSpacing = sp[0] * spacingScale;
            g.columnSpacing = sp[1] * spacingScale;
            g.rows = std::stoi(Attribute(file, "0028,0010"));
            g.columns = std::stoi(Attribute(file, "0028,0011"));
            geometry.push_back(g);

            clsImage img;
            img.SetID(++id);
            img.SetLargeFT(kFtDicom);
            img.ExamID = 1;
            img.SeriesNumber = std::stoi(Attribute(file, "0020,0011"));
            img.SeriesID = img.SeriesNumber;
            img.ImageNumber = std::stoi(Attribute(file, "0020,0013"));
            img.FileName = Wide(file.string());
            img.ImageUID = Wide(Attribute(file, "0008,0018"));
            img.SeriesUID = Wide(Attribute(file, "0020,000e"));
            img.Width = int16_t(g.columns);
            img.Height = int16_t(g.rows);
            img.DA().Localizer = Attribute(file, "0008,0008").find("LOCALIZER") != std::string::npos ? 1 : 0;
            img.DA().FrameOfReferenceUID = Wide(Attribute(file, "0020,0052"));
            img.DA().ImagePosition = Wide(Attribute(file, "0020,0032"));
            img.DA().ImageOrientation = Wide(Attribute(file, "0020,0037"));
            char spacing[64];
            std::snprintf(spacing, sizeof spacing, "%.6f\\%.6f", g.rowSpacing, g.columnSpacing);
            img.DA().PixelSpacing = Wide(spacing);
            list.Add(img);
        }
    }

    // The drawing objects of a control: type and data.
    static std::vector<std::pair<int32_t, Ints>> Objects(orvo::forms::OleControl& control) {
        std::vector<std::pair<int32_t, Ints>> out;
        for (int32_t id : IntsOf(control.Get(u"Objects"))) {
            LONG type = 0;
            Variant typeRef;
            typeRef.vt = VT_BYREF | VT_I4;
            typeRef.plVal = &type;
            control.Call(u"DrawShapeFromId", {Variant(LONG(id)), typeRef});
            // ObjectData [66] is a property with an argument.
            out.push_back({type, IntsOf(control.CallById(66, DISPATCH_PROPERTYGET, {Variant(LONG(id))}))});
        }
        return out;
    }

    // A written CT stack of n 64 x 64 slices with its two scouts, as records
    // added to list; the positions of the scouts and of the slices in it.
    std::vector<orvo::fixtures::PhantomFile> WriteStack(int n, clsImages& list, std::vector<int32_t>& scouts,
                                                        std::vector<int32_t>& slices);

    orvo_test::TempDir temp{"scout-real"};
    std::optional<scout_test::ComScope> com;
    viewer_test::MemorySettings settings;
    std::vector<Geometry> geometry;  // by list position - 1
};

TEST_F(RealScout, LinesOnEachLocalizerAndReferenceLinesOnEachAxialAreThePlaneCrossings) {
    // pydicom's copies were cut down to 16 x 16 pixels but keep the spacing of
    // the 512 x 512 originals; a spacing 32 times larger restores the field of
    // view, so that the slices reach the localizers' planes.
    clsImages list;
    MakeImages(list, 32.0);
    clsView cache;
    clsScout scout(cache);
    ASSERT_TRUE(scout.RunOK);
    auto localizerCell = MakeHostedCell();
    OleScoutView view(localizerCell->Control());
    scout.SetView(&view);
    ASSERT_TRUE(scout.Fill(list, false));
    EXPECT_TRUE(scout.IfImageLocalizer(1));
    EXPECT_TRUE(scout.IfImageLocalizer(2));
    EXPECT_FALSE(scout.IfImageLocalizer(3));

    scout.SetDisplayAllLines(true);
    for (int32_t loc : {1, 2}) {
        for (int32_t axial = 3; axial <= 7; ++axial) {
            int32_t count = 0;
            ASSERT_TRUE(scout.ShowLocalizer(axial, loc, count));
            EXPECT_EQ(count, 1);
            EXPECT_EQ(scout.TagIndex(), loc);
            EXPECT_TRUE(view.IsImage());
            EXPECT_EQ(view.Tag(), list.Item(loc)->FileName);
            // Four lines of the other slices (one pen: in any order), then the active slice's.
            const auto objects = Objects(localizerCell->Control());
            ASSERT_EQ(objects.size(), 5u) << "localizer " << loc << " slice " << axial;
            std::vector<int32_t> others;
            for (int32_t other = 3; other <= 7; ++other)
                if (other != axial) others.push_back(other);
            auto distance = [&](const Ints& got, int32_t slice) {
                const auto want = Crossing(geometry[size_t(slice - 1)], geometry[size_t(loc - 1)]);
                if (want.size() != 2 || got.size() != 4) return 1e9;
                return std::min(std::fabs(got[1] - want[0][1]) + std::fabs(got[3] - want[1][1]),
                                std::fabs(got[1] - want[1][1]) + std::fabs(got[3] - want[0][1])) +
                       std::min(std::fabs(got[0] - want[0][0]) + std::fabs(got[2] - want[1][0]),
                                std::fabs(got[0] - want[1][0]) + std::fabs(got[2] - want[0][0]));
            };
            for (size_t k = 0; k < objects.size(); ++k) {
                EXPECT_EQ(objects[k].first, plkToolLine);
                int32_t slice = axial;
                if (k + 1 < objects.size()) {
                    ASSERT_FALSE(others.empty());
                    auto nearest = std::min_element(others.begin(), others.end(), [&](int32_t a, int32_t b) {
                        return distance(objects[k].second, a) < distance(objects[k].second, b);
                    });
                    slice = *nearest;
                    others.erase(nearest);  // each other slice once
                }
                ExpectLine(objects[k].second, Crossing(geometry[size_t(slice - 1)], geometry[size_t(loc - 1)]),
                           "slice " + std::to_string(slice) + " on localizer " + std::to_string(loc));
            }
        }
    }

    // The outline of the series: a polygon from the first and last slices' lines, then the active line.
    scout.SetDisplayAllLines(false);
    int32_t count = 0;
    ASSERT_TRUE(scout.ShowLocalizer(5, 1, count));
    const auto outline = Objects(localizerCell->Control());
    ASSERT_EQ(outline.size(), 2u);
    EXPECT_EQ(outline[0].first, plkToolPolygon);
    EXPECT_EQ(outline[0].second.size(), 8u);
    EXPECT_EQ(outline[1].first, plkToolLine);

    // Reference lines: a localizer's plane across each axial cell.
    for (int32_t loc : {1, 2}) {
        for (int32_t axial = 3; axial <= 7; ++axial) {
            auto host = MakeHostedCell();
            KeepingCell cell(std::shared_ptr<void>(host.get(), [](void*) {}), host->Control());
            cell.Control().Call(u"Load", {Variant(std::u16string_view(list.Item(axial)->FileName))});
            ASSERT_TRUE(scout.GetIntersectionLine(loc, cell, axial));
            ASSERT_EQ(cell.lines.size(), 1u);
            ExpectLine(cell.lines[0], Crossing(geometry[size_t(loc - 1)], geometry[size_t(axial - 1)]),
                       "localizer " + std::to_string(loc) + " on slice " + std::to_string(axial));
        }
    }
    // Parallel slices do not cross: no line. An index the calculator does not know: none either.
    auto host = MakeHostedCell();
    KeepingCell cell(std::shared_ptr<void>(host.get(), [](void*) {}), host->Control());
    EXPECT_FALSE(scout.GetIntersectionLine(3, cell, 4));
    EXPECT_FALSE(scout.GetIntersectionLine(3, cell, 40));
    EXPECT_TRUE(cell.lines.empty());
}

// A localizer-lines object filled with a list, drawing all lines on a real control.
struct Filled {
    explicit Filled(clsImages& list) {
        scout.SetView(&view);
        scout.SetDisplayAllLines(true);
        scout.Fill(list, false);
    }
    clsView cache;
    clsScout scout{cache};
    std::unique_ptr<OleCell> cell = MakeHostedCell();
    OleScoutView view{cell->Control()};
};

TEST_F(RealScout, GeometryThatCannotMeetOrIsBrokenGivesNoLinesAndNoCrash) {
    // The files as they stand: the 16-pixel slices stop short of the localizers' planes.
    {
        clsImages list;
        MakeImages(list, 1.0);
        Filled f(list);
        for (int32_t axial = 3; axial <= 7; ++axial) {
            EXPECT_TRUE(Crossing(geometry[size_t(axial - 1)], geometry[0]).empty());
            int32_t count = 0;
            f.scout.ShowLocalizer(axial, 0, count);
            EXPECT_TRUE(Objects(f.cell->Control()).empty());
        }
    }
    // No orientation, a spacing of 0, two values where three belong, text for numbers.
    geometry.clear();
    clsImages list;
    MakeImages(list, 32.0);
    list.Item(3)->DA().ImageOrientation = u"";
    list.Item(4)->DA().PixelSpacing = u"0\\0";
    list.Item(5)->DA().ImagePosition = u"-72.2\\-143";
    list.Item(6)->DA().ImageOrientation = u"a\\b\\c\\d\\e\\f";
    list.Item(7)->DA().PixelSpacing = u"0.5";
    Filled f(list);
    for (int32_t axial = 3; axial <= 7; ++axial) {
        int32_t count = 0;
        f.scout.ShowLocalizer(axial, 0, count);
        auto host = MakeHostedCell();
        KeepingCell cell(std::shared_ptr<void>(host.get(), [](void*) {}), host->Control());
        f.scout.GetIntersectionLine(1, cell, axial);
        f.scout.GetIntersectionLine(axial, cell, 1);
        // Where the calculator could place nothing (its ends held at the 32-bit range), no line is drawn.
        EXPECT_TRUE(cell.lines.empty()) << "axial " << axial << ": " << cell.lines.size() << " reference lines";
        for (const auto& [type, data] : Objects(f.cell->Control())) EXPECT_GE(data.size(), 4u);
    }
}

// A written phantom file's record, as the exam data would give it.
void FillPhantomRecord(clsImage& img, const orvo::fixtures::PhantomFile& f, int32_t id) {
    img.SetID(id);
    img.SetLargeFT(kFtDicom);
    img.ExamID = 1;
    img.SeriesNumber = img.SeriesID = f.SeriesNumber;
    img.ImageNumber = f.InstanceNumber;
    img.FileName = Wide(f.Path);
    img.ImageUID = Wide(f.SopInstanceUID);
    img.SeriesUID = Wide(f.SeriesInstanceUID);
    img.Width = int16_t(f.Columns);
    img.Height = int16_t(f.Rows);
    img.DA().Localizer = f.Localizer ? 1 : 0;
    img.DA().FrameOfReferenceUID = Wide(f.FrameOfReferenceUID);
    img.DA().ImagePosition = Wide(f.ImagePosition);
    img.DA().ImageOrientation = Wide(f.ImageOrientation);
    img.DA().PixelSpacing = Wide(f.PixelSpacing);
}

std::vector<orvo::fixtures::PhantomFile> RealScout::WriteStack(int n, clsImages& list, std::vector<int32_t>& scouts,
                                                               std::vector<int32_t>& slices) {
    orvo::fixtures::PhantomSpec spec;
    spec.Slices = n;
    spec.Rows = spec.Columns = 64;
    spec.Scouts = true;
    const fs::path folder = fs::path(temp.Path()) / "ct";
    fs::create_directories(folder);
    const auto files = orvo::fixtures::WritePhantomSeries(spec, folder.string(), "ct");
    for (const auto& f : files) {
        clsImage img;
        FillPhantomRecord(img, f, list.Count() + 1);
        list.Add(img);
        (f.Localizer ? scouts : slices).push_back(list.Count());
    }
    return files;
}

// A viewer window over real cells whose images and switches the test sets.
struct StepView : frmView {
    using frmView::frmView;
    void Setup(const clsImages& list) {
        mImage->Clear();
        for (const ImagePtr& img : list) mImage->Add(*img);
        mViewNumX = mViewNumY = 2;
        mHasExtras = true;
        mReferenceLine = true;
        mNewSeries = -2;
        mShowTopText = true;
        mActiveCell = 1;
    }
};

// One step of the active slice, as the viewer window draws it, on a written
// CT stack with its two scouts: the line on the cell that shows a scout moves
// to where the new slice crosses it, and the cells whose slices never cross
// the active one have nothing to repaint.
TEST_F(RealScout, AStepMovesTheReferenceLineAndLeavesCellsWithoutLinesUnpainted) {
    clsImages list;
    std::vector<int32_t> scouts, slices;  // positions in the list
    for (const auto& f : WriteStack(12, list, scouts, slices)) {
        Geometry g;
        const auto pos = Numbers(f.ImagePosition), ori = Numbers(f.ImageOrientation), sp = Numbers(f.PixelSpacing);
        g.position = {pos[0], pos[1], pos[2]};
        g.row = {ori[0], ori[1], ori[2]};
        g.column = {ori[3], ori[4], ori[5]};
        g.rowSpacing = sp[0];
        g.columnSpacing = sp[1];
        g.rows = f.Rows;
        g.columns = f.Columns;
        geometry.push_back(g);
    }
    ASSERT_EQ(scouts.size(), 2u);

    std::vector<std::unique_ptr<OleCell>> hosts;
    std::vector<std::unique_ptr<KeepingCell>> cells;
    ViewerParts parts;
    for (int i = 0; i < 4; ++i) {
        hosts.push_back(MakeHostedCell());
        hosts.back()->Move(0, 0, 64, 64);
        cells.push_back(std::make_unique<KeepingCell>(std::shared_ptr<void>(hosts.back().get(), [](void*) {}),
                                                      hosts.back()->Control()));
        parts.cells.push_back(cells.back().get());
    }
    auto localizerCell = MakeHostedCell();
    localizerCell->Move(0, 0, 64, 64);
    OleScoutView localizerView(localizerCell->Control());
    clsView cache;
    clsScout scout(cache);
    ASSERT_TRUE(scout.RunOK);
    parts.topTextParts.scout = &scout;
    StepView view(std::move(parts));
    view.Setup(list);
    scout.SetView(&localizerView);
    ASSERT_TRUE(scout.Fill(view.Images(), false));

    // Cell 1 the active slice, cell 2 a scout, cells 3 and 4 other slices.
    auto show = [&](int cell, int32_t image) {
        cells[size_t(cell - 1)]->Control().Call(u"Load", {Variant(std::u16string_view(list.Item(image)->FileName))});
        cells[size_t(cell - 1)]->SetTag(orvo::forms::CStr(long(image)));
    };
    const int32_t scoutImage = scouts[0];
    show(2, scoutImage);
    show(3, slices[0]);
    show(4, slices.back());
    std::vector<HWND> windows{localizerCell->Control().ControlWindow()};
    for (auto& c : cells) windows.push_back(c->Control().ControlWindow());
    auto pending = [&](HWND w) { return GetUpdateRect(w, nullptr, FALSE) != FALSE; };

    Ints before;
    for (size_t step : {size_t(3), size_t(8), size_t(5)}) {
        const int32_t active = slices[step];
        show(1, active);
        for (HWND w : windows) ValidateRect(w, nullptr);  // the new image's own paint
        for (auto& c : cells) c->lines.clear();
        view.TopText().ShowLocalizerLines(1);
        const std::string what = "active slice " + std::to_string(active);
        ASSERT_EQ(cells[1]->lines.size(), 1u) << what;
        ExpectLine(cells[1]->lines[0], Crossing(geometry[size_t(active - 1)], geometry[size_t(scoutImage - 1)]), what);
        EXPECT_NE(cells[1]->lines[0], before) << what;
        before = cells[1]->lines[0];
        EXPECT_TRUE(pending(windows[0])) << what;  // the localizer's active line moved
        EXPECT_TRUE(pending(windows[2])) << what;  // the line on the scout's cell moved
        for (size_t w : {size_t(1), size_t(3), size_t(4)})
            EXPECT_FALSE(pending(windows[w])) << what << ": cell " << w << " has no line and nothing to repaint";
        EXPECT_TRUE(cells[2]->lines.empty());
        EXPECT_TRUE(cells[3]->lines.empty());
        // The localizer shows the series outline and the active slice's line.
        const auto objects = Objects(localizerCell->Control());
        ASSERT_EQ(objects.size(), 2u) << what;
        ASSERT_GE(scout.TagIndex(), 1);
        ExpectLine(objects[1].second, Crossing(geometry[size_t(active - 1)], geometry[size_t(scout.TagIndex() - 1)]),
                   what + " on the localizer");
    }
}

// A localizer control driven as one that does not name its objects: every
// showing empties it and draws all lines anew.
class DrawnAnew final : public IScoutView {
public:
    explicit DrawnAnew(IScoutView& v) : v_(v) {}
    void Load(const String& f) override { v_.Load(f); }
    void Clear() override { v_.Clear(); }
    void DeleteAll() override { v_.DeleteAll(); }
    bool IsImage() override { return v_.IsImage(); }
    void CreateObject(int32_t type, const Ints& points) override { v_.CreateObject(type, points); }
    int32_t LineWidth() override { return v_.LineWidth(); }
    void SetLineWidth(int32_t w) override { v_.SetLineWidth(w); }
    int32_t ForeColor() override { return v_.ForeColor(); }
    void SetForeColor(int32_t c) override { v_.SetForeColor(c); }
    void SetWindowWidthCenter(float w, float c) override { v_.SetWindowWidthCenter(w, c); }
    const String& Tag() override { return v_.Tag(); }
    void SetTag(const String& t) override { v_.SetTag(t); }

private:
    IScoutView& v_;
};

// What the window of a control shows once it painted what was left to
// repaint (the client area, w x h).
std::vector<uint32_t> Shown(orvo::forms::OleControl& control, int w, int h) {
    UpdateWindow(control.ControlWindow());
    return orvo_test::WindowPixels(control.ControlWindow(), w, h);
}

// Wheel steps on a written CT stack with two scouts: the localizer whose
// lines change object by object, repainting only what changed, shows the
// very pixels of one that is emptied, drawn anew and repainted whole at
// every step, in both line modes, and also once the user selected a line.
TEST_F(RealScout, LinesChangedObjectByObjectPaintAsDrawnAnew) {
    clsImages list;
    std::vector<int32_t> slices, scouts;
    WriteStack(24, list, scouts, slices);
    ASSERT_EQ(scouts.size(), 2u);
    constexpr int kSize = 96;  // larger than the image: lines drawn zoomed
    auto keptHost = MakeHostedCell(), anewHost = MakeHostedCell();
    keptHost->Move(0, 0, kSize, kSize);
    anewHost->Move(0, 0, kSize, kSize);
    OleScoutView keptView(keptHost->Control()), anewControl(anewHost->Control());
    DrawnAnew anewView(anewControl);
    clsView cache;
    clsScout kept(cache), anew(cache);
    ASSERT_TRUE(kept.RunOK && anew.RunOK);
    kept.SetView(&keptView);
    anew.SetView(&anewView);
    ASSERT_TRUE(kept.Fill(list, false));
    ASSERT_TRUE(anew.Fill(list, false));

    std::vector<size_t> order;
    for (size_t i = 0; i < slices.size(); ++i) order.push_back(i);
    for (size_t i = slices.size(); i-- > 0;) order.push_back(i);
    for (size_t i : {size_t(5), size_t(17), size_t(0), size_t(0), size_t(23), size_t(11)}) order.push_back(i);
    for (bool all : {true, false, true}) {
        kept.SetDisplayAllLines(all);
        anew.SetDisplayAllLines(all);
        for (size_t n = 0; n < order.size(); ++n) {
            const int32_t image = slices[order[n]];
            const int32_t loc = n % 9 == 8 ? scouts[1] : 0;  // now and then the other scout
            int32_t count = 0;
            ASSERT_TRUE(kept.ShowLocalizer(image, loc, count));
            ASSERT_TRUE(anew.ShowLocalizer(image, loc, count));
            if (n == order.size() / 2) {
                // The user selects a line on the control: it goes with the next step's lines.
                const auto ids = IntsOf(keptHost->Control().Get(u"Objects"));
                ASSERT_FALSE(ids.empty());
                keptHost->Control().Call(u"SelectObject", {Variant(LONG(ids.front())), Variant(false)});
            }
            const std::string what = std::string(all ? "all lines" : "outline") + ", slice " + std::to_string(image);
            EXPECT_EQ(Objects(keptHost->Control()).size(), Objects(anewHost->Control()).size()) << what;
            if (n == order.size() / 2) continue;  // the selection shows handles on one of them
            // The window system repaints what each step left invalid.
            RECT client{};
            GetClientRect(keptHost->Control().ControlWindow(), &client);
            InvalidateRect(anewHost->Control().ControlWindow(), nullptr, FALSE);
            const auto a = Shown(keptHost->Control(), client.right, client.bottom),
                       b = Shown(anewHost->Control(), client.right, client.bottom);
            size_t differ = 0, first = 0;
            for (size_t i = 0; i < a.size(); ++i)
                if (a[i] != b[i] && differ++ == 0) first = i;
            EXPECT_EQ(differ, 0u) << what << ": first at x " << first % size_t(client.right) << " y "
                                  << first / size_t(client.right) << std::hex << " " << a[first] << " for " << b[first];
        }
    }
}

// Steps that nothing else touched skip asking the localizer control what it
// shows; whatever the user did to it between two steps (a window set with
// the right button, a line drawn with the left) the next step undoes: the
// stored window is shown again and only the localizer's own lines remain.
TEST_F(RealScout, WhatTheUserDidToTheLocalizerBetweenStepsTheNextStepUndoes) {
    constexpr LONG kPanTool = 1;
    clsImages list;
    std::vector<int32_t> slices, scouts;
    WriteStack(24, list, scouts, slices);
    auto host = MakeHostedCell();
    host->Move(0, 0, 96, 96);
    orvo::forms::OleControl& control = host->Control();
    OleScoutView view(control);
    clsView cache;
    clsScout scout(cache);
    ASSERT_TRUE(scout.RunOK);
    scout.SetView(&view);
    ASSERT_TRUE(scout.Fill(list, false));
    auto step = [&](size_t n) {
        int32_t count = 0;
        ASSERT_TRUE(scout.ShowLocalizer(slices[n], 0, count));
        scout.UpdateLW(400, 40);
    };
    auto shown = [&] {
        Variant w = control.Get(u"WindowWidth"), c = control.Get(u"WindowCenter");
        VariantChangeType(&w, &w, 0, VT_R8);
        VariantChangeType(&c, &c, 0, VT_R8);
        return std::make_pair(w.dblVal, c.dblVal);
    };
    const HWND window = control.ControlWindow();
    ASSERT_NE(window, HWND(0));
    auto drag = [&](UINT down, UINT up, WPARAM held, POINT from, POINT to) {
        SendMessageW(window, down, held, MAKELPARAM(from.x, from.y));
        SendMessageW(window, WM_MOUSEMOVE, held, MAKELPARAM((from.x + to.x) / 2, (from.y + to.y) / 2));
        SendMessageW(window, WM_MOUSEMOVE, held, MAKELPARAM(to.x, to.y));
        SendMessageW(window, up, 0, MAKELPARAM(to.x, to.y));
    };

    step(3);
    const auto put = shown();
    const auto lines = Objects(control);
    ASSERT_FALSE(lines.empty());
    control.Put(u"ActiveTool", Variant(LONG(kPanTool)));  // a right drag sets the window
    step(4);
    step(5);
    EXPECT_EQ(shown(), put);
    const auto before = Objects(control);

    drag(WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON, {30, 30}, {70, 60});
    ASSERT_NE(shown(), put) << "the right button sets the window";
    step(5);
    EXPECT_EQ(shown(), put) << "the stored window is shown again";
    EXPECT_EQ(Objects(control), before);

    control.Put(u"ActiveTool", Variant(LONG(plkToolLine)));  // a left drag draws a line
    step(5);
    drag(WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON, {10, 80}, {80, 15});
    ASSERT_EQ(Objects(control).size(), before.size() + 1) << "the left button draws a line";
    step(5);
    EXPECT_EQ(Objects(control), before) << "the user's line went with the old lines";
    step(6);
    EXPECT_EQ(shown(), put);
    EXPECT_EQ(Objects(control).size(), before.size());
}

}  // namespace
