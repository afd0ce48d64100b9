/*
 * Keeps a table of texts with fixed header rows and columns, one current cell and a selection
 * reaching from it, and draws it through a Qt widget. Setters check their arguments, change the
 * stored fields and call Update, which copies the scroll position to the scroll bars and asks for
 * a repaint. Mouse and key input goes from the widget to the User methods, which turn it into a
 * cell and selection for MoveCurrent, where the cell and selection events are raised. Resize keeps
 * the lists of texts, heights, widths and alignments in step with the row and column counts, and
 * pulls indexes back into range. Sizes are stored in twips and turned into pixels for layout, hit
 * testing and painting.
 */
#include "platform/forms/FlexGrid.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>

#include "platform/forms/CommonControlsInternal.h"
#include "platform/forms/Screen.h"
#include "platform/forms/core/Conversion.h"
#include "platform/forms/core/Strings.h"

namespace orvo::forms {
namespace {

// Both defaults stand in for a stored size of -1. A twip is 1/1440 inch, so at 96 dpi 960 twips
// are 64 pixels and 240 twips are 16.
constexpr long kDefaultColWidth = 960;  // twips
constexpr long kDefaultRowHeight = 240;
constexpr long errInvalidRow = 30009, errInvalidCol = 30010, errRemoveLastRow = 30015;

}  // namespace

// Paints the cells and turns mouse, keys and scroll bars into the grid's moves.
class FlexGridWidget final : public QWidget {
public:
    FlexGridWidget(FlexGrid* owner, QWidget* parent) : QWidget(parent), owner_(owner) {
        setFocusPolicy(Qt::StrongFocus);
        // Tracking delivers move events with no button down, which keeps MouseRow and MouseCol
        // current while the pointer only hovers.
        setMouseTracking(true);
        vbar = new QScrollBar(Qt::Vertical, this);
        hbar = new QScrollBar(Qt::Horizontal, this);
        // A bar's value is a row index, not a pixel offset, so it goes straight to TopRow. While
        // Update sets the bars itself, syncing is true and the change is not sent back to the
        // grid.
        QObject::connect(vbar, &QScrollBar::valueChanged, this, [this](int v) {
            if (!syncing) owner_->TopRow(v);
        });
        QObject::connect(hbar, &QScrollBar::valueChanged, this, [this](int v) {
            if (!syncing) owner_->LeftCol(v);
        });
    }
    QScrollBar* vbar;
    QScrollBar* hbar;
    bool syncing = false;

    // The area left for cells once the bars that show are taken off. Painting and the visibility
    // tests share it, so they agree on what fits.
    QRect Cells() const {
        return QRect(0, 0, width() - (vbar->isVisible() ? vbar->width() : 0),
                     height() - (hbar->isVisible() ? hbar->height() : 0));
    }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override {
        long r, c;
        // CellAt fills r and c only when it returns true, so they are read only behind this test.
        if (e->button() == Qt::LeftButton && owner_->CellAt(int(e->position().x()), int(e->position().y()), &r, &c)) {
            dragging_ = true;
            owner_->UserPress(r, c, e->modifiers() & Qt::ShiftModifier);
        }
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        long r = 0, c = 0;
        if (owner_->CellAt(int(e->position().x()), int(e->position().y()), &r, &c)) {
            // Noted before the selection is extended, so a SelChange handler already reads the new
            // MouseRow and MouseCol. Off the cells, the last values stay.
            owner_->NoteMouse(r, c);
            if (dragging_ && (e->buttons() & Qt::LeftButton)) owner_->UserExtend(r, c);
        }
    }
    void mouseReleaseEvent(QMouseEvent*) override { dragging_ = false; }
    void keyPressEvent(QKeyEvent* e) override {
        const bool extend = e->modifiers() & Qt::ShiftModifier;
        switch (e->key()) {
        case Qt::Key_Up: owner_->UserKey(-1, 0, extend); break;
        case Qt::Key_Down: owner_->UserKey(1, 0, extend); break;
        case Qt::Key_Left: owner_->UserKey(0, -1, extend); break;
        case Qt::Key_Right: owner_->UserKey(0, 1, extend); break;
        // A page is one row less than fits, so one row of the old view stays in sight: with 6 rows
        // fitting, the move is 5. The lower bound of 1 keeps the key working when one row or none
        // fits.
        case Qt::Key_PageUp:
            owner_->UserKey(-std::max(1L, owner_->VisibleRowsFrom(owner_->topRow_) - 1), 0, extend);
            break;
        case Qt::Key_PageDown:
            owner_->UserKey(std::max(1L, owner_->VisibleRowsFrom(owner_->topRow_) - 1), 0, extend);
            break;
        default: QWidget::keyPressEvent(e);
        }
    }
    void wheelEvent(QWheelEvent* e) override {
        // The usual wheel notch reports 120, which gives 3 rows. A positive delta lowers topRow_,
        // and a delta under 40 gives 0 and does nothing.
        const int steps = e->angleDelta().y() / 40;
        if (steps)
            owner_->TopRow(std::clamp(owner_->topRow_ - steps, owner_->fixedRows_,
                                      std::max(owner_->fixedRows_, owner_->rows_ - 1)));
    }
    void resizeEvent(QResizeEvent*) override { owner_->Resized(); }
    // With flexHighlightWithFocus the selection is painted only while the widget has focus, so
    // gaining or losing it needs a repaint.
    void focusInEvent(QFocusEvent*) override { update(); }
    void focusOutEvent(QFocusEvent*) override { update(); }

private:
    // Not owned. The event handlers use it without a check, so the grid must outlive its widget.
    FlexGrid* owner_;
    bool dragging_ = false;
};

FlexGrid::FlexGrid() {
    BackColor(vbWindowBackground);
    ForeColor(vbWindowText);
    // The counts already start at 2, but the lists behind them are empty until this call sizes
    // them.
    Resize(2, 2);
}

// Brings everything that depends on the counts into line, and is also called with unchanged counts
// after a fixed count changes. Kept cells hold their texts; new rows and columns start empty with
// default size and general alignment. The current cell may be moved by the clamping below, and no
// event is raised for that.
void FlexGrid::Resize(long rows, long cols) {
    rows_ = rows;
    cols_ = cols;
    text_.resize(size_t(rows));
    for (auto& r : text_) r.resize(size_t(cols));
    rowHeight_.resize(size_t(rows), -1);
    colWidth_.resize(size_t(cols), -1);
    colAlign_.resize(size_t(cols), flexAlignGeneral);
    // Colours outside the new bounds are dropped, or they would reappear if the grid grew again.
    for (auto it = cellBack_.begin(); it != cellBack_.end();)
        it = it->first.first >= rows || it->first.second >= cols ? cellBack_.erase(it) : std::next(it);
    fixedRows_ = std::min(fixedRows_, rows);
    fixedCols_ = std::min(fixedCols_, cols);
    // Holds an index between the first movable one and the last. With 3 rows, 1 of them fixed, an
    // index of 7 becomes 2. The inner min keeps the bounds in order when all rows are fixed: for 2
    // of 2 both bounds are 1. For an empty grid the index 1 becomes 0.
    auto keep = [](long v, long lo, long n) { return std::clamp(v, std::min(lo, n - 1), std::max(0L, n - 1)); };
    row_ = keep(row_, fixedRows_, rows);
    rowSel_ = keep(rowSel_, fixedRows_, rows);
    col_ = keep(col_, fixedCols_, cols);
    colSel_ = keep(colSel_, fixedCols_, cols);
    topRow_ = keep(topRow_, fixedRows_, rows);
    leftCol_ = keep(leftCol_, fixedCols_, cols);
    Update();
}

void FlexGrid::Rows(long n) {
    // A count equal to fixedRows_ is accepted and leaves no movable row; TopRow, UserPress and
    // UserKey then return at once.
    if (n < 0 || n < fixedRows_) RaiseControlError(errInvalidPropertyValue, Name());
    Resize(n, cols_);
}

void FlexGrid::Cols(long n) {
    if (n < 0 || n < fixedCols_) RaiseControlError(errInvalidPropertyValue, Name());
    Resize(rows_, n);
}

void FlexGrid::FixedRows(long n) {
    // At least one movable row must remain, so with 5 rows the highest value is 4. The added 1
    // lets an empty grid accept 0.
    if (n < 0 || n >= rows_ + (rows_ == 0 ? 1 : 0)) RaiseControlError(errInvalidPropertyValue, Name());
    // Set before Resize, which uses it as the lower bound when it pulls the current cell and
    // selection out of the new header rows.
    fixedRows_ = n;
    topRow_ = n;  // scrolled back to the first movable row
    Resize(rows_, cols_);
}

void FlexGrid::FixedCols(long n) {
    if (n < 0 || n >= cols_ + (cols_ == 0 ? 1 : 0)) RaiseControlError(errInvalidPropertyValue, Name());
    fixedCols_ = n;
    leftCol_ = n;
    Resize(rows_, cols_);
}

// Callers index the lists right after this check, so it must come before each access.
void FlexGrid::CheckCell(long row, long col) const {
    if (row < 0 || row >= rows_ || col < 0 || col >= cols_)
        Raise(errInvalidPropertyIndex, Name(), u"Subscript out of range");
}

String FlexGrid::TextMatrix(long row, long col) const {
    CheckCell(row, col);
    return text_[size_t(row)][size_t(col)];
}

void FlexGrid::TextMatrix(long row, long col, const String& text) {
    CheckCell(row, col);
    text_[size_t(row)][size_t(col)] = text;
    Update();
}

void FlexGrid::FormatString(const String& format) {
    formatString_ = format;
    // InStr counts from 1 and gives 0 when there is no semicolon. In "<Name|>Qty;|First" it gives
    // 11: the first 10 characters describe the columns, and the text from 12 on holds the row
    // headers, an empty one and "First".
    const long semicolon = InStr(format, u";");
    const String columns = semicolon ? orvo::forms::Left(format, semicolon - 1) : format;
    const String rows = semicolon ? Mid(format, semicolon + 1) : String();
    // Before the widget exists a default font does the measuring, so the widths found can differ
    // from those measured later.
    QFontMetrics metrics(Widget() ? Widget()->font() : QFont());
    auto widthOf = [&](const String& s) {
        // The text plus a few pixels either side, as the grid pads its cells.
        return long(PixelsToTwipsX(metrics.horizontalAdvance(QString::fromStdU16String(s)) + 8));
    };
    if (!columns.empty()) {
        const std::vector<String> fields = Split(columns, u"|");
        // More fields than fixed columns set the column count exactly, which can also shrink the
        // grid: 3 fields in a grid of 5 columns, 1 fixed, leave 3. Otherwise the count stays, and
        // the loop below still finds a column for each field.
        if (long(fields.size()) > cols_ || long(fields.size()) > fixedCols_)
            Resize(rows_, std::max<long>(long(fields.size()), fixedCols_));
        for (size_t i = 0; i < fields.size(); ++i) {
            String text = fields[i];
            // -1 means the field has no marker, and the column then keeps the alignment it had.
            int align = -1;
            if (!text.empty() && (text[0] == u'<' || text[0] == u'^' || text[0] == u'>')) {
                align = text[0] == u'<'   ? flexAlignLeftCenter
                        : text[0] == u'^' ? flexAlignCenterCenter
                                          : flexAlignRightCenter;
                // The marker goes before the text is stored and measured, so it neither shows nor
                // adds to the width.
                text.erase(0, 1);
            }
            if (align >= 0) colAlign_[i] = align;
            if (rows_ > 0) text_[0][i] = text;
            colWidth_[i] = widthOf(text);
        }
    }
    if (!rows.empty()) {
        const std::vector<String> fields = Split(rows, u"|");
        // Unlike the column part, this only adds rows; surplus rows stay.
        if (long(fields.size()) > rows_) Resize(long(fields.size()), std::max(cols_, 1L));
        long widest = 0;
        for (size_t i = 0; i < fields.size(); ++i) {
            // Row headers start at row 0, so the first field replaces the text the column part put
            // in the top left cell.
            text_[i][0] = fields[i];
            widest = std::max(widest, widthOf(fields[i]));
        }
        // Column 0 only gets wider here. A width still at its default counts as 0, so the widest
        // header decides it.
        colWidth_[0] = std::max(colWidth_[0] < 0 ? 0 : colWidth_[0], widest);
    }
    Update();
}

long FlexGrid::ColWidth(long col) const {
    // Row 0 stands in for the row, so this checks the column but also raises when the grid has no
    // rows.
    CheckCell(0, col);
    return colWidth_[size_t(col)] < 0 ? kDefaultColWidth : colWidth_[size_t(col)];
}

void FlexGrid::ColWidth(long col, long twips) {
    CheckCell(0, col);
    // Any negative width is stored as -1, the mark for the default that the getter resolves.
    colWidth_[size_t(col)] = twips < 0 ? -1 : twips;
    Update();
}

long FlexGrid::RowHeight(long row) const {
    CheckCell(row, 0);
    return rowHeight_[size_t(row)] < 0 ? kDefaultRowHeight : rowHeight_[size_t(row)];
}

void FlexGrid::RowHeight(long row, long twips) {
    CheckCell(row, 0);
    rowHeight_[size_t(row)] = twips < 0 ? -1 : twips;
    Update();
}

int FlexGrid::ColAlignment(long col) const {
    CheckCell(0, col);
    return colAlign_[size_t(col)];
}

void FlexGrid::ColAlignment(long col, int alignment) {
    CheckCell(0, col);
    if (alignment < flexAlignLeftTop || alignment > flexAlignGeneral)
        RaiseControlError(errInvalidPropertyValue, Name());
    colAlign_[size_t(col)] = alignment;
    Update();
}

// The one path by which Row, Col, RowSel, ColSel and the user's moves change the cell. LeaveCell
// comes first, while Row and Col still give the old cell; the other events follow once fields and
// scroll position are set. To show a row below the view, topRow_ steps down until it fits: with 5
// equal rows fitting and topRow_ 1, row 8 brings it to 4. It stops at the row itself even if that
// is too tall to fit. No Scroll event is raised here.
void FlexGrid::MoveCurrent(long row, long col, long rowSel, long colSel) {
    const bool cellMoves = row != row_ || col != col_;
    const bool selMoves = cellMoves || rowSel != rowSel_ || colSel != colSel_;
    if (cellMoves) LeaveCell();
    row_ = row;
    col_ = col;
    rowSel_ = rowSel;
    colSel_ = colSel;
    // Keep the current cell in view.
    if (row_ >= fixedRows_ && row_ < topRow_) topRow_ = row_;
    else if (row_ >= fixedRows_ && !RowIsVisible(row_)) {
        while (topRow_ < row_ && !RowIsVisible(row_)) ++topRow_;
    }
    Update();
    if (cellMoves) {
        EnterCell();
        RowColChange();
    }
    if (selMoves) SelChange();
}

void FlexGrid::Row(long row) {
    if (row < 0 || row >= rows_) Raise(errInvalidRow, Name(), u"Invalid Row value");
    // Setting the current cell collapses the selection onto it.
    MoveCurrent(row, col_, row, col_);
}

void FlexGrid::Col(long col) {
    if (col < 0 || col >= cols_) Raise(errInvalidCol, Name(), u"Invalid Col value");
    MoveCurrent(row_, col, row_, col);
}

void FlexGrid::RowSel(long row) {
    if (row < 0 || row >= rows_) Raise(errInvalidRow, Name(), u"Invalid Row value");
    MoveCurrent(row_, col_, row, colSel_);
}

void FlexGrid::ColSel(long col) {
    if (col < 0 || col >= cols_) Raise(errInvalidCol, Name(), u"Invalid Col value");
    MoveCurrent(row_, col_, rowSel_, col);
}

void FlexGrid::TopRow(long row) {
    if (rows_ <= fixedRows_) return;
    // Values outside the movable rows are pulled in rather than refused, unlike Row, which raises.
    row = std::clamp(row, fixedRows_, rows_ - 1);
    // Returning on an unchanged row keeps Scroll for real moves.
    if (row == topRow_) return;
    topRow_ = row;
    Update();
    Scroll();
}

void FlexGrid::LeftCol(long col) {
    if (cols_ <= fixedCols_) return;
    col = std::clamp(col, fixedCols_, cols_ - 1);
    if (col == leftCol_) return;
    leftCol_ = col;
    Update();
    Scroll();
}

int FlexGrid::ColPixels(long col) const { return TwipsToPixelsX(double(ColWidth(col))); }
int FlexGrid::RowPixels(long row) const { return TwipsToPixelsY(double(RowHeight(row))); }

// Counts the whole rows that fit below the headers. In 100 pixels with 16-pixel rows and one
// header, 84 are left, so the answer is 5.
long FlexGrid::VisibleRowsFrom(long top) const {
    auto* w = static_cast<FlexGridWidget*>(Widget());
    // With no widget yet, the control's own height is used, and scroll bars are left out of
    // account.
    int room = w ? w->Cells().height() : TwipsToPixelsY(HeightTwips());
    for (long r = 0; r < fixedRows_; ++r) room -= RowPixels(r);
    long n = 0;
    // A hidden row takes no room but is still counted. RowIsVisible adds this count to topRow_ as
    // an index, so skipping hidden rows would shift its result.
    for (long r = top; r < rows_ && room >= RowPixels(r); ++r, ++n) room -= RowPixels(r);
    return n;
}

bool FlexGrid::RowIsVisible(long row) const {
    if (row < 0 || row >= rows_) Raise(errInvalidRow, Name(), u"Invalid Row value");
    if (row < fixedRows_) return true;
    if (RowPixels(row) == 0 || row < topRow_) return false;
    return row < topRow_ + VisibleRowsFrom(topRow_);
}

bool FlexGrid::ColIsVisible(long col) const {
    if (col < 0 || col >= cols_) Raise(errInvalidCol, Name(), u"Invalid Col value");
    if (col < fixedCols_) return true;
    if (ColPixels(col) == 0 || col < leftCol_) return false;
    auto* w = static_cast<FlexGridWidget*>(Widget());
    int room = w ? w->Cells().width() : TwipsToPixelsX(WidthTwips());
    for (long c = 0; c < fixedCols_; ++c) room -= ColPixels(c);
    for (long c = leftCol_; c < col; ++c) room -= ColPixels(c);
    // A column cut off at the right edge counts as not visible. The room may have gone negative by
    // now, which gives false as well.
    return room >= ColPixels(col);
}

// Walks the rows and columns in painted order, headers first and then from topRow_ and leftCol_,
// until the running edge passes the point. A point above or left of the grid, as a drag can give,
// falls in the first row or column; one past the last cell returns false and leaves the outputs
// untouched.
bool FlexGrid::CellAt(int x, int y, long* row, long* col) const {
    long r = -1, c = -1;
    int at = 0;
    for (long i = 0; i < rows_ && r < 0; ++i) {
        if (i >= fixedRows_ && i < topRow_) continue;
        at += RowPixels(i);
        if (y < at) r = i;
    }
    at = 0;
    for (long i = 0; i < cols_ && c < 0; ++i) {
        if (i >= fixedCols_ && i < leftCol_) continue;
        at += ColPixels(i);
        if (x < at) c = i;
    }
    if (r < 0 || c < 0) return false;
    *row = r;
    *col = c;
    return true;
}

void FlexGrid::UserPress(long row, long col, bool extend) {
    if (rows_ <= fixedRows_ || cols_ <= fixedCols_) return;
    // A header cell selects its whole column or row.
    if (row < fixedRows_ && col >= fixedCols_) {
        // The current cell becomes the first movable cell of the column, and the selection runs to
        // the last row. This holds in each selection mode.
        MoveCurrent(fixedRows_, col, rows_ - 1, col);
        return;
    }
    if (col < fixedCols_ && row >= fixedRows_) {
        MoveCurrent(row, fixedCols_, row, cols_ - 1);
        return;
    }
    // What is left of the headers is the corner where fixed rows and columns meet, and a press
    // there does nothing.
    if (row < fixedRows_ || col < fixedCols_) return;
    if (extend) {
        UserExtend(row, col);
        return;
    }
    // Selecting by row puts the current cell in the first movable column whichever column was
    // pressed, so the selection spans the full row.
    if (selectionMode_ == flexSelectionByRow) MoveCurrent(row, fixedCols_, row, cols_ - 1);
    else if (selectionMode_ == flexSelectionByColumn) MoveCurrent(fixedRows_, col, rows_ - 1, col);
    else MoveCurrent(row, col, row, col);
}

// Moves only the far end of the selection; the current cell stays as its anchor. A drag into the
// headers is held at the first movable row or column, and the row and column modes push the far
// end to the last column or row.
void FlexGrid::UserExtend(long row, long col) {
    row = std::max(row, fixedRows_);
    col = std::max(col, fixedCols_);
    if (selectionMode_ == flexSelectionByRow) col = cols_ - 1;
    else if (selectionMode_ == flexSelectionByColumn) row = rows_ - 1;
    MoveCurrent(row_, col_, row, col);
}

void FlexGrid::UserKey(int dRow, int dCol, bool extend) {
    if (rows_ <= fixedRows_ || cols_ <= fixedCols_) return;
    if (extend) {
        // An extending key starts from the selection's far end, not from the current cell, so
        // repeated presses keep growing or shrinking the range.
        UserExtend(std::clamp(rowSel_ + dRow, fixedRows_, rows_ - 1),
                   std::clamp(colSel_ + dCol, fixedCols_, cols_ - 1));
        return;
    }
    // At an edge the clamp gives the same cell again. In free selection that still collapses a
    // wider selection, and then only SelChange is raised.
    const long r = std::clamp(row_ + dRow, fixedRows_, rows_ - 1);
    const long c = std::clamp(col_ + dCol, fixedCols_, cols_ - 1);
    if (selectionMode_ == flexSelectionByRow) MoveCurrent(r, c, r, cols_ - 1);
    else MoveCurrent(r, c, r, c);
}

void FlexGrid::HighLight(int mode) {
    if (mode < flexHighlightNever || mode > flexHighlightWithFocus) RaiseControlError(errInvalidPropertyValue, Name());
    highLight_ = mode;
    Update();
}

void FlexGrid::FocusRect(bool on) {
    focusRect_ = on;
    Update();
}

void FlexGrid::SelectionMode(int mode) {
    if (mode < flexSelectionFree || mode > flexSelectionByColumn) RaiseControlError(errInvalidPropertyValue, Name());
    selectionMode_ = mode;
}

void FlexGrid::ScrollBars(int bars) {
    if (bars < flexScrollBarNone || bars > flexScrollBarBoth) RaiseControlError(errInvalidPropertyValue, Name());
    scrollBars_ = bars;
    Resized();
}

void FlexGrid::Redraw(bool on) {
    // While this is off, Update leaves the bars and the repaint alone though the fields keep
    // changing. The Update here brings the widget up to date when it is switched on again.
    redraw_ = on;
    Update();
}

OLE_COLOR FlexGrid::CellBackColor() const {
    auto it = cellBack_.find({row_, col_});
    return it == cellBack_.end() ? 0 : it->second;
}

void FlexGrid::CellBackColor(OLE_COLOR color) {
    // In a grid with no rows or columns the current index is 0, which fails this test, so no
    // colour is stored for a cell that does not exist.
    if (row_ < rows_ && col_ < cols_) cellBack_[{row_, col_}] = color;
    Update();
}

void FlexGrid::BackColorFixed(OLE_COLOR c) {
    backFixed_ = c;
    Update();
}
void FlexGrid::BackColorSel(OLE_COLOR c) {
    backSel_ = c;
    Update();
}
void FlexGrid::ForeColorSel(OLE_COLOR c) {
    foreSel_ = c;
    Update();
}
void FlexGrid::BackColorBkg(OLE_COLOR c) {
    backBkg_ = c;
    Update();
}

void FlexGrid::Clear() {
    for (auto& r : text_) std::fill(r.begin(), r.end(), String());
    cellBack_.clear();
    Update();
}

void FlexGrid::AddItem(const String& item, long index) {
    if (index == -1) index = rows_;
    if (index < 0 || index > rows_) Raise(errInvalidPropertyIndex, Name(), u"Subscript out of range");
    // Sized to the column count first: missing parts leave empty cells, and parts beyond the last
    // column are dropped.
    std::vector<String> cells(static_cast<size_t>(cols_));
    const std::vector<String> parts = Split(item, u"\t");
    for (size_t i = 0; i < parts.size() && i < cells.size(); ++i) cells[i] = parts[i];
    text_.insert(text_.begin() + index, std::move(cells));
    rowHeight_.insert(rowHeight_.begin() + index, -1);
    // Colours are keyed by row, so those at or below the new row must move with their texts. For
    // index 2, a colour on row 3 goes to row 4 and one on row 1 stays. Map keys cannot be changed
    // in place, hence the second map.
    std::map<std::pair<long, long>, OLE_COLOR> moved;
    for (const auto& [cell, colour] : cellBack_)
        moved[{cell.first >= index ? cell.first + 1 : cell.first, cell.second}] = colour;
    cellBack_.swap(moved);
    ++rows_;
    Update();
}

void FlexGrid::RemoveItem(long index) {
    if (index < 0 || index >= rows_) Raise(errInvalidPropertyIndex, Name(), u"Subscript out of range");
    // Fixed rows cannot be removed, and one movable row must remain. With 1 fixed row, 3 rows may
    // become 2, but 2 rows raise the error.
    if (index < fixedRows_ || rows_ - 1 < fixedRows_ + 1)
        Raise(errRemoveLastRow, Name(), u"Cannot remove last non-fixed row");
    text_.erase(text_.begin() + index);
    rowHeight_.erase(rowHeight_.begin() + index);
    std::map<std::pair<long, long>, OLE_COLOR> moved;
    for (const auto& [cell, colour] : cellBack_)
        if (cell.first != index) moved[{cell.first > index ? cell.first - 1 : cell.first, cell.second}] = colour;
    cellBack_.swap(moved);
    --rows_;
    // The lists already match the new count, so this is for the clamping: with 5 rows and the
    // current cell on row 4, removing row 2 puts it on row 3.
    Resize(rows_, cols_);
}

void FlexGrid::Update() {
    auto* w = static_cast<FlexGridWidget*>(Widget());
    if (!w || !redraw_) return;
    // Both setRange and setValue can emit valueChanged. Without the flag, TopRow or LeftCol would
    // run from here and could raise Scroll for a change the user did not make.
    w->syncing = true;
    // The range starts at the first movable row: 10 rows with 1 fixed give 1 to 9. The max keeps
    // the range valid when all rows are fixed.
    w->vbar->setRange(int(std::min(fixedRows_, rows_)), int(std::max(fixedRows_, rows_ - 1)));
    w->vbar->setValue(int(topRow_));
    w->hbar->setRange(int(std::min(fixedCols_, cols_)), int(std::max(fixedCols_, cols_ - 1)));
    w->hbar->setValue(int(leftCol_));
    w->syncing = false;
    w->update();
}

void FlexGrid::Resized() {
    auto* w = static_cast<FlexGridWidget*>(Widget());
    if (!w) return;
    // Scroll bars show when the cells do not fit and ScrollBars allows them.
    long totalH = 0, totalW = 0;
    for (long r = 0; r < rows_; ++r) totalH += RowPixels(r);
    for (long c = 0; c < cols_; ++c) totalW += ColPixels(c);
    const int bar = w->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // ScrollBars values are bits, horizontal 1 and vertical 2, so 3 passes both tests.
    const bool v = (scrollBars_ & flexScrollBarVertical) && totalH > w->height();
    // Decided after the vertical bar because that bar takes width: cells 290 pixels wide fit in
    // 300, but not once a 17-pixel bar leaves 283.
    const bool h = (scrollBars_ & flexScrollBarHorizontal) && totalW > w->width() - (v ? bar : 0);
    w->vbar->setVisible(v);
    w->hbar->setVisible(h);
    w->vbar->setGeometry(w->width() - bar, 0, bar, w->height() - (h ? bar : 0));
    w->hbar->setGeometry(0, w->height() - bar, w->width() - (v ? bar : 0), bar);
    Update();
}

// Widget() is cast to FlexGridWidget without a check elsewhere, so this must go on creating that
// type.
QWidget* FlexGrid::CreateWidget(QWidget* parent) { return new FlexGridWidget(this, parent); }

void FlexGridWidget::paintEvent(QPaintEvent*) {
    FlexGrid& g = *owner_;
    QPainter p(this);
    const QRect area = Cells();
    // Fills the whole widget before the clip is set, which covers the space past the last cell and
    // the corner between the bars. The clip then keeps partly visible cells out from under the
    // bars.
    p.fillRect(rect(), QColorOf(g.backBkg_));
    p.setClipRect(area);
    // The selection may reach up or left of the current cell, so its corners are put in order
    // before cells are tested against it.
    const long r0 = std::min(g.row_, g.rowSel_), r1 = std::max(g.row_, g.rowSel_);
    const long c0 = std::min(g.col_, g.colSel_), c1 = std::max(g.col_, g.colSel_);
    const bool range = r0 != r1 || c0 != c1;
    const bool showSel = g.highLight_ == flexHighlightAlways || (g.highLight_ == flexHighlightWithFocus && hasFocus());
    const QColor gridLine = QColorOf(vbButtonShadow), fixedLine = QColorOf(vbWindowText);
    int y = 0;
    for (long r = 0; r < g.rows_ && y < area.height(); ++r) {
        if (r >= g.fixedRows_ && r < g.topRow_) continue;
        const int rh = g.RowPixels(r);
        int x = 0;
        for (long c = 0; c < g.cols_ && x < area.width(); ++c) {
            if (c >= g.fixedCols_ && c < g.leftCol_) continue;
            const int cw = g.ColPixels(c);
            if (cw == 0) continue;
            const QRect cell(x, y, cw, rh);
            const bool fixed = r < g.fixedRows_ || c < g.fixedCols_;
            const bool current = r == g.row_ && c == g.col_;
            // Fixed cells are never highlighted. The current cell keeps its ordinary colours even
            // inside a range, since the branch below also requires that the cell is not the
            // current one.
            const bool selected = !fixed && showSel && r >= r0 && r <= r1 && c >= c0 && c <= c1 && (range || !current);
            QColor back, fore;
            if (fixed) {
                back = QColorOf(g.backFixed_);
                fore = QColorOf(vbButtonText);
            } else if (selected && !current) {
                back = QColorOf(g.backSel_);
                fore = QColorOf(g.foreSel_);
            } else {
                auto it = g.cellBack_.find({r, c});
                // A stored colour of 0 counts as none and gives the grid's own back colour.
                back = QColorOf(it != g.cellBack_.end() && it->second ? it->second : g.BackColor());
                fore = QColorOf(g.ForeColor());
            }
            p.fillRect(cell, back);
            p.setPen(fixed ? fixedLine : gridLine);
            // Each cell draws only its right and bottom edges, inside its own rectangle, so
            // neighbours share one line instead of doubling it.
            p.drawLine(cell.right(), cell.top(), cell.right(), cell.bottom());
            p.drawLine(cell.left(), cell.bottom(), cell.right(), cell.bottom());
            const String& text = g.text_[size_t(r)][size_t(c)];
            if (!text.empty()) {
                const int align = g.colAlign_[size_t(c)];
                Qt::Alignment a = Qt::AlignVCenter;
                // General alignment puts numbers on the right, other texts and headers on the
                // left. The other values fall in threes: 0 to 2 left, 3 to 5 centre, 6 to 8 right.
                // Their top and bottom variants do not matter here, as texts are centred
                // vertically.
                if (align == flexAlignGeneral) a |= IsNumeric(text) && !fixed ? Qt::AlignRight : Qt::AlignLeft;
                else
                    a |= align <= flexAlignLeftBottom     ? Qt::AlignLeft
                         : align <= flexAlignCenterBottom ? Qt::AlignHCenter
                                                          : Qt::AlignRight;
                if (fixed && r < g.fixedRows_ && align == flexAlignGeneral) a = Qt::AlignVCenter | Qt::AlignLeft;
                p.setPen(fore);
                // Takes 7 pixels off the width, one of them for the grid line. FormatString adds 8
                // to a header's width, which leaves room for the text before it is shortened.
                const QRect inner = cell.adjusted(3, 0, -4, -1);
                p.drawText(inner, int(a),
                           fontMetrics().elidedText(QString::fromStdU16String(text), Qt::ElideRight, inner.width()));
            }
            if (current && g.focusRect_ && !fixed) {
                QPen pen(QColorOf(g.ForeColor()));
                pen.setStyle(Qt::DotLine);
                p.setPen(pen);
                // An outline drawn this way reaches one pixel past its rectangle's width. In a
                // cell 20 wide starting at 0 it runs from 1 to 18, just inside the grid line at
                // 19.
                p.drawRect(cell.adjusted(1, 1, -2, -2));
            }
            x += cw;
        }
        y += rh;
    }
}

// Values go through the ordinary setters, so the same checks, clamping and events apply as for
// direct calls. Order matters when several are set: FixedRows is checked against the current Rows,
// and Rows against the current FixedRows. Other names go on to Control.
void FlexGrid::SetProperty(const String& name, const orvo::forms::Value& v) {
    if (SameName(name, u"Rows")) Rows(v.AsLong());
    else if (SameName(name, u"Cols")) Cols(v.AsLong());
    else if (SameName(name, u"FixedRows")) FixedRows(v.AsLong());
    else if (SameName(name, u"FixedCols")) FixedCols(v.AsLong());
    else if (SameName(name, u"FormatString")) FormatString(v.AsString());
    else if (SameName(name, u"Row")) Row(v.AsLong());
    else if (SameName(name, u"Col")) Col(v.AsLong());
    else if (SameName(name, u"RowSel")) RowSel(v.AsLong());
    else if (SameName(name, u"ColSel")) ColSel(v.AsLong());
    else if (SameName(name, u"TopRow")) TopRow(v.AsLong());
    else if (SameName(name, u"HighLight")) HighLight(int(v.AsLong()));
    else if (SameName(name, u"FocusRect")) FocusRect(v.AsLong() != 0);
    else if (SameName(name, u"SelectionMode")) SelectionMode(int(v.AsLong()));
    else if (SameName(name, u"ScrollBars")) ScrollBars(int(v.AsLong()));
    else if (SameName(name, u"Text")) Text(v.AsString());
    else if (SameName(name, u"BackColorFixed")) BackColorFixed(OLE_COLOR(v.AsLong()));
    else if (SameName(name, u"BackColorSel")) BackColorSel(OLE_COLOR(v.AsLong()));
    else if (SameName(name, u"ForeColorSel")) ForeColorSel(OLE_COLOR(v.AsLong()));
    else if (SameName(name, u"BackColorBkg")) BackColorBkg(OLE_COLOR(v.AsLong()));
    else if (SameName(name, u"CellBackColor")) CellBackColor(OLE_COLOR(v.AsLong()));
    else Control::SetProperty(name, v);
}

orvo::forms::Value FlexGrid::GetProperty(const String& name) const {
    if (SameName(name, u"Rows")) return rows_;
    if (SameName(name, u"Cols")) return cols_;
    if (SameName(name, u"FixedRows")) return fixedRows_;
    if (SameName(name, u"FixedCols")) return fixedCols_;
    if (SameName(name, u"FormatString")) return formatString_;
    if (SameName(name, u"Row")) return row_;
    if (SameName(name, u"Col")) return col_;
    if (SameName(name, u"RowSel")) return rowSel_;
    if (SameName(name, u"ColSel")) return colSel_;
    if (SameName(name, u"TopRow")) return topRow_;
    if (SameName(name, u"HighLight")) return highLight_;
    if (SameName(name, u"SelectionMode")) return selectionMode_;
    // Goes through TextMatrix, so it raises in a grid with no rows or columns, where CellBackColor
    // just gives 0.
    if (SameName(name, u"Text")) return Text();
    if (SameName(name, u"CellBackColor")) return long(CellBackColor());
    return Control::GetProperty(name);
}

}  // namespace orvo::forms
