/*
 * Builds a modal window that lists a DICOM file's attributes in a grid. ShowMe hands the record to
 * Fill, which has a clsVImage viewer control load the file and dump its attributes as tab and
 * newline separated text, then splits that text into grid rows. The window opens only when Fill
 * succeeds. Loading and unloading the form keep pVisible current and restore and save the window
 * position.
 */
#include "orvoview/exam/frmDicomAttributes.h"

#include "orvoview/core/FormPosition.h"
#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/core/mdlMain.h"
#include "orvoview/core/mdlResStringsFun.h"
#include "orvoview/exam/clsVImage.h"
#include "platform/forms/core/Conversion.h"
#include "platform/forms/core/Strings.h"

namespace orvoview {
namespace {

using namespace orvo::forms;
using orvo::com::Variant;

FormDesign DicomAttributesDesign() {
    FormDesign d{u"frmDicomAttributes",
                 6060,
                 1755,
                 {{u"Caption", u"DicomAttributes"},
                  {u"BorderStyle", 5},
                  {u"MinButton", false},
                  {u"MaxButton", false},
                  {u"ShowInTaskbar", false},
                  {u"Left", 1980},
                  {u"Top", 4035}},
                 {}};
    d.controls.push_back({u"Grid",
                          &Make<FlexGrid>,
                          -1,
                          120,
                          120,
                          5715,
                          1050,
                          {{u"Rows", 2}, {u"Cols", 2}, {u"FixedRows", 1}, {u"FixedCols", 0}},
                          {}});
    // The Close face of the button strip: localising the button keeps "Close" (not the first face's "OK").
    // The one button closes the window, from Enter and Esc too.
    d.controls.push_back({u"VButton1",
                          &Make<SSCommand>,
                          -1,
                          4530,
                          1320,
                          1210,
                          375,
                          {{u"Caption", u"Close"}, {u"PictureFrame", 3}, {u"Default", true}, {u"Cancel", true}},
                          {}});
    return d;
}

// The grid's header and alignments; the English text until the table is loaded.
String GridFormat() {
    // A result that still begins with # is taken as an unresolved reference, so the English
    // headings are used instead.
    const String text = ResolveReference(u"#1412");
    return text.empty() || text[0] == u'#' ? String(u"^Tag|^Type|<Description|<Text") : text;
}

}  // namespace

frmDicomAttributes::frmDicomAttributes() : Form(DicomAttributesDesign()) {
    Grid.On(&FlexGrid::SelChange, [this] {
        FlexGrid& g = *Grid;
        // A selection never spans more than one row.
        if (g.RowSel() != g.Row() && g.RowSel() > 0) g.RowSel(g.Row());
    });
    VButton1.On(&SSCommand::Click, [this] { Unload(); });
}

void frmDicomAttributes::Form_Load() {
    pVisible = true;
    LoadFormStrings(*this);
    const String caption = ResolveReference(u"#1413");
    if (!caption.empty() && caption[0] != u'#') Caption(caption);
    FormAdapter me(*this);
    LoadFormPosition(me, WindowState());
}

// The button is placed first because the grid height is taken from its new Top. With a ScaleHeight
// of 1755 the button lands at 1755 - 375 - 60 = 1320, and a grid at Top 120 gets 1320 - 180 =
// 1140. Both grid sizes stop at zero in a very small window.
void frmDicomAttributes::Form_Resize() {
    SSCommand& b = *VButton1;
    FlexGrid& g = *Grid;
    b.Move(ScaleWidth() - b.Width() - 240, ScaleHeight() - b.Height() - 60);
    const double width = std::max(0.0, double(ScaleWidth()) - 2.0 * g.Left());
    const double height = std::max(0.0, double(b.Top()) - 1.5 * g.Top());
    g.Move(g.Left(), g.Top(), float(CLng(width)), float(CLng(height)));
}

void frmDicomAttributes::Form_Unload(int16_t& /*Cancel*/) {
    pVisible = false;
    FormAdapter me(*this);
    SaveFormPosition(me);
}

// A record of another type returns false without a message. An error raised inside the Trap shows
// text 6034 and also returns false, so ShowMe does not open a half-filled grid.
bool frmDicomAttributes::Fill(clsImage& c) {
    if (c.LargeFT() != kFtDicom) return false;
    const bool ok = Trap([&] {
        FlexGrid& g = *Grid;
        g.Rows(2);
        g.Clear();
        clsVImage wrapper;
        OleControl& v = wrapper.View();
        v.Call(u"LoadAttributes", {Variant(std::u16string_view(c.FileName))});
        const Variant dumped =
            v.Call(u"DumpAttributes", {Variant(std::u16string_view(u"\t")), Variant(std::u16string_view(u"\n"))});
        // The text is copied only from a non-null string result. Another type or a null string
        // counts as empty and raises the error below.
        const String dump = dumped.vt == VT_BSTR && dumped.bstrVal ? String(dumped.bstrVal) : String();
        if (dump.empty()) Raise(errInvalidCall, u"frmDicomAttributes", u"The file holds no attributes");
        g.Cols(4);
        g.FormatString(GridFormat());
        const long widths[] = {1000, 500, 2500, 30000};
        for (long col = 0; col < 4; ++col) g.ColWidth(col, widths[col]);
        const std::vector<String> rows = Split(dump, u"\n");
        // The count relies on the dump ending in a newline: two attributes split into three parts,
        // the last one empty, which gives one header row and two data rows. The loop stops before
        // that empty part and writes part i to row i + 1.
        g.Rows(long(rows.size()));
        for (size_t i = 0; i + 1 < rows.size(); ++i) {
            const std::vector<String> items = Split(rows[i], u"\t");
            // Checked before the cells are read, because items is indexed up to 3 below.
            if (items.size() < 4) Raise(errSubscript, u"frmDicomAttributes");
            for (long col = 0; col < 4; ++col) g.TextMatrix(long(i) + 1, col, items[size_t(col)]);
        }
        g.Row(1);
        g.RowSel(1);
        g.ColSel(0);
    });
    if (!ok) {
        ShowError(u"#6034");
        Err().Clear();
    }
    return ok;
}

void frmDicomAttributes::ShowMe(clsImage& c) {
    if (Fill(c)) Show(vbModal);
}

}  // namespace orvoview
