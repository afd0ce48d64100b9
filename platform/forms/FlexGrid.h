// The flexible grid (MSFlexGrid): a table of text cells with fixed header rows
// and columns, a current cell (Row, Col) and a selection reaching to (RowSel,
// ColSel). Setting Row or Col from code moves the current cell and collapses
// the selection onto it, raising LeaveCell, EnterCell, RowColChange and
// SelChange at once; setting RowSel or ColSel raises SelChange when the
// selection changes. FormatString sets the columns, their alignment ("<" left,
// "^" centre, ">" right), the header texts and widths in one text.
#pragma once

#include <map>
#include <utility>
#include <vector>

#include "platform/forms/Control.h"

namespace orvo::forms {

enum FlexAlignment {
    flexAlignLeftTop = 0,
    flexAlignLeftCenter = 1,
    flexAlignLeftBottom = 2,
    flexAlignCenterTop = 3,
    flexAlignCenterCenter = 4,
    flexAlignCenterBottom = 5,
    flexAlignRightTop = 6,
    flexAlignRightCenter = 7,
    flexAlignRightBottom = 8,
    flexAlignGeneral = 9
};
enum FlexHighLight { flexHighlightNever = 0, flexHighlightAlways = 1, flexHighlightWithFocus = 2 };
enum FlexSelectionMode { flexSelectionFree = 0, flexSelectionByRow = 1, flexSelectionByColumn = 2 };
enum FlexScrollBars {
    flexScrollBarNone = 0,
    flexScrollBarHorizontal = 1,
    flexScrollBarVertical = 2,
    flexScrollBarBoth = 3
};

class FlexGrid : public Control {
public:
    FlexGrid();
    String TypeName() const override { return u"MSFlexGrid"; }

    long Rows() const { return rows_; }
    void Rows(long n);
    long Cols() const { return cols_; }
    void Cols(long n);
    long FixedRows() const { return fixedRows_; }
    void FixedRows(long n);
    long FixedCols() const { return fixedCols_; }
    void FixedCols(long n);

    String TextMatrix(long row, long col) const;
    void TextMatrix(long row, long col, const String& text);
    String Text() const { return TextMatrix(row_, col_); }
    void Text(const String& text) { TextMatrix(row_, col_, text); }
    const String& FormatString() const { return formatString_; }
    void FormatString(const String& format);

    // Twips; -1 gives the default, 0 hides.
    long ColWidth(long col) const;
    void ColWidth(long col, long twips);
    long RowHeight(long row) const;
    void RowHeight(long row, long twips);
    int ColAlignment(long col) const;
    void ColAlignment(long col, int alignment);

    long Row() const { return row_; }
    void Row(long row);
    long Col() const { return col_; }
    void Col(long col);
    long RowSel() const { return rowSel_; }
    void RowSel(long row);
    long ColSel() const { return colSel_; }
    void ColSel(long col);
    long TopRow() const { return topRow_; }
    void TopRow(long row);
    long LeftCol() const { return leftCol_; }
    void LeftCol(long col);
    bool RowIsVisible(long row) const;
    bool ColIsVisible(long col) const;
    long MouseRow() const { return mouseRow_; }
    long MouseCol() const { return mouseCol_; }

    int HighLight() const { return highLight_; }
    void HighLight(int mode);
    bool FocusRect() const { return focusRect_; }
    void FocusRect(bool on);
    int SelectionMode() const { return selectionMode_; }
    void SelectionMode(int mode);
    int ScrollBars() const { return scrollBars_; }
    void ScrollBars(int bars);
    bool Redraw() const { return redraw_; }
    void Redraw(bool on);
    // The current cell's back colour (0: the grid's own).
    OLE_COLOR CellBackColor() const;
    void CellBackColor(OLE_COLOR color);
    OLE_COLOR BackColorFixed() const { return backFixed_; }
    void BackColorFixed(OLE_COLOR c);
    OLE_COLOR BackColorSel() const { return backSel_; }
    void BackColorSel(OLE_COLOR c);
    OLE_COLOR ForeColorSel() const { return foreSel_; }
    void ForeColorSel(OLE_COLOR c);
    OLE_COLOR BackColorBkg() const { return backBkg_; }
    void BackColorBkg(OLE_COLOR c);

    // Clears every cell's text and colour; rows and columns stay.
    void Clear();
    // A row of tab-separated texts, at the end (-1) or before row index.
    void AddItem(const String& item, long index = -1);
    void RemoveItem(long index);

    Event<> SelChange;
    Event<> RowColChange;
    Event<> EnterCell;
    Event<> LeaveCell;
    Event<> Scroll;

    void SetProperty(const String& name, const orvo::forms::Value& value) override;
    orvo::forms::Value GetProperty(const String& name) const override;

    // Runtime side, for the grid's widget: pixel layout and the user's moves.
    int ColPixels(long col) const;
    int RowPixels(long row) const;
    bool CellAt(int x, int y, long* row, long* col) const;
    void UserPress(long row, long col, bool extend);
    void UserExtend(long row, long col);
    void UserKey(int dRow, int dCol, bool extend);
    void NoteMouse(long row, long col) {
        mouseRow_ = row;
        mouseCol_ = col;
    }

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    void Resized() override;

private:
    friend class FlexGridWidget;
    void Resize(long rows, long cols);
    void CheckCell(long row, long col) const;
    void MoveCurrent(long row, long col, long rowSel, long colSel);
    void Update();
    long VisibleRowsFrom(long top) const;
    long rows_ = 2, cols_ = 2, fixedRows_ = 1, fixedCols_ = 1;
    std::vector<std::vector<String>> text_;
    std::vector<long> colWidth_, rowHeight_;
    std::vector<int> colAlign_;
    std::map<std::pair<long, long>, OLE_COLOR> cellBack_;
    String formatString_;
    long row_ = 1, col_ = 1, rowSel_ = 1, colSel_ = 1, topRow_ = 1, leftCol_ = 1;
    long mouseRow_ = 0, mouseCol_ = 0;
    int highLight_ = flexHighlightAlways, selectionMode_ = flexSelectionFree, scrollBars_ = flexScrollBarBoth;
    bool focusRect_ = true, redraw_ = true;
    OLE_COLOR backFixed_ = vbButtonFace, backSel_ = vbHighlight, foreSel_ = vbHighlightText,
              backBkg_ = vbApplicationWorkspace;
};

}  // namespace orvo::forms
