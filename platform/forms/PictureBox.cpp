/*
 * Draws on an off-screen surface and shows it through a canvas widget set inside a border frame.
 * Drawing methods turn scale units into pixels and paint the surface through hDC or a QPainter;
 * Changed asks for a repaint, on which the canvas calls PaintWidget to copy the surface to the
 * screen. hDC, Cls and PaintPicture call Resized first, so the surface matches the canvas before
 * it is drawn on. painting_ is set while the Paint handler runs.
 */
#include "platform/forms/PictureBox.h"

#include <QFontMetrics>
#include <QFrame>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <cmath>

#include "platform/forms/CommonControlsInternal.h"
#include "platform/forms/FormsInternal.h"
#include "platform/forms/Screen.h"
#include "platform/forms/core/Strings.h"
#include "platform/win32/gdi_internal.h"
#include "platform/win32/wingdi.h"

namespace orvo::forms {

// Defined here so the header needs just a declaration; the constructor and destructor live in this
// file because unique_ptr must see the full type.
struct PictureBox::Surface : DrawingSurface {};

namespace {

// The client inside the border: the drawing surface and the children's parent.
class PictureCanvas : public QWidget {
public:
    PictureCanvas(PictureBox* box, QWidget* parent) : QWidget(parent), box_(box) {}

protected:
    void paintEvent(QPaintEvent*) override { box_->PaintWidget(this); }

private:
    PictureBox* box_;
};

// The border (BorderStyle 1: a sunken frame outside the client, as the runtime draws it).
class PictureFrame : public QFrame {
public:
    PictureFrame(PictureBox* box, QWidget* parent) : QFrame(parent) {
        canvas = new PictureCanvas(box, this);
        setBorder(true);
    }
    // The border width changes contentsRect, so the canvas has to be placed again.
    void setBorder(bool on) {
        setFrameStyle(on ? QFrame::Panel | QFrame::Sunken : QFrame::NoFrame);
        setLineWidth(on ? 2 : 0);
        place();
    }
    void place() { canvas->setGeometry(contentsRect()); }
    PictureCanvas* canvas;

protected:
    void resizeEvent(QResizeEvent* e) override {
        QFrame::resizeEvent(e);
        place();
    }
};

// The cast through uint32_t keeps the bits of a system colour, whose top bit is set and which may
// arrive as a negative long.
COLORREF colorRef(long color, OLE_COLOR fallback) {
    return COLORREF(TranslateColor(color == kDefaultColor ? fallback : OLE_COLOR(uint32_t(color))));
}

}  // namespace

PictureBox::PictureBox() : surface_(std::make_unique<Surface>()) {}

PictureBox::~PictureBox() = default;

QWidget* PictureBox::ClientWidget() const {
    auto* frame = static_cast<PictureFrame*>(Widget());
    return frame ? frame->canvas : nullptr;
}

QWidget* PictureBox::CreateWidget(QWidget* parent) {
    auto* w = new PictureFrame(this, parent);
    w->setFocusPolicy(Qt::StrongFocus);
    BackColor(vbButtonFace);
    ForeColor(vbButtonText);
    return w;
}

// Resizes first, so the DC belongs to a bitmap that fits the client. The callback leads to
// Changed, which schedules the repaint.
HDC PictureBox::hDC() {
    Resized();
    return surface_->DC([this] { Changed(); });
}

void PictureBox::Changed() {
    // Without the painting_ test, a Paint handler that draws would schedule the next paint from
    // inside this one, without end.
    if (ClientWidget() && !painting_) ClientWidget()->update();
}

// A new size keeps what was drawn at the top-left and fills the rest.
void PictureBox::Resized() {
    if (auto* frame = static_cast<PictureFrame*>(Widget())) frame->place();
    QWidget* w = ClientWidget();
    // Before the widget exists the surface is 1 by 1 pixel. The Resize event depends on the
    // surface reporting a change, so the frequent calls from hDC and Cls do not raise it by
    // themselves.
    if (surface_->Resize(w ? w->size() : QSize(1, 1), QColorOf(BackColor()))) Resize();
}

void PictureBox::ApplyLook() { Control::ApplyLook(); }

void PictureBox::PaintWidget(QWidget* widget) {
    if (!autoRedraw_ && !painting_) {
        // Without AutoRedraw the surface is cleared and the Paint handler draws again.
        painting_ = true;
        Cls();
        Paint();
        painting_ = false;
    }
    // The widget's painter opens after the handler is done, so it copies the finished drawing.
    QPainter p(widget);
    p.drawImage(0, 0, surface_->Image());
}

void PictureBox::BackColor(OLE_COLOR color) {
    Control::BackColor(color);
    if (Widget()) Cls();
}

void PictureBox::Refresh() {
    // repaint() paints before returning, while the update() in Changed waits for the event loop.
    if (ClientWidget()) ClientWidget()->repaint();
}

void PictureBox::AutoRedraw(bool autoRedraw) {
    autoRedraw_ = autoRedraw;
    Changed();
}

// Switching it on fits the box at once; switching it off, or having no picture, leaves the size
// alone.
void PictureBox::AutoSize(bool autoSize) {
    autoSize_ = autoSize;
    if (autoSize && !picture_.IsEmpty())
        SetTwips(LeftTwips(), TopTwips(), PixelsToTwipsX(picture_.PixelWidth()),
                 PixelsToTwipsY(picture_.PixelHeight()));
}

void PictureBox::BorderStyle(int style) {
    borderStyle_ = style;
    if (auto* frame = static_cast<PictureFrame*>(Widget())) frame->setBorder(style != 0);
    Resized();
}

void PictureBox::Picture(const forms::Picture& picture) {
    picture_ = picture;
    // Applied before Cls so that the picture is drawn on a surface of the final size; Change comes
    // last, with the box already up to date.
    AutoSize(autoSize_);
    Cls();
    Change();
}

forms::Picture PictureBox::Image() const { return forms::Picture::FromImage(surface_->Image()); }

void PictureBox::DrawWidth(int width) {
    if (width < 1 || width > 32767) Raise(errInvalidPropertyValue, Name());
    drawWidth_ = width;
}

void PictureBox::Cls() {
    Resized();
    {
        QPainter p(&surface_->Image());
        p.fillRect(surface_->Image().rect(), QColorOf(BackColor()));
        if (const QImage* pic = picture_.Image()) p.drawImage(0, 0, *pic);
    }
    currentX_ = currentY_ = 0;
    Changed();
}

// The true marks a position on the scale; callers converting an extent, such as a radius or a
// width, pass false instead.
int PictureBox::PixelX(float x) const { return TwipsToPixelsX(UnitsToTwipsX(x, true)); }
int PictureBox::PixelY(float y) const { return TwipsToPixelsY(UnitsToTwipsY(y, true)); }

void PictureBox::Line(float x1, float y1, float x2, float y2, long color, int box) {
    HDC dc = hDC();
    COLORREF c = colorRef(color, ForeColor());
    int ax = PixelX(x1), ay = PixelY(y1), bx = PixelX(x2), by = PixelY(y2);
    if (box == 2) {
        // The corners may come in either order. FillRect leaves out the right and bottom edges,
        // hence the + 1: x from 10 to 4 gives 4 to 11 and fills pixels 4 to 10.
        RECT r{std::min(ax, bx), std::min(ay, by), std::max(ax, bx) + 1, std::max(ay, by) + 1};
        HBRUSH brush = CreateSolidBrush(c);
        FillRect(dc, &r, brush);
        DeleteObject(brush);
    } else {
        HPEN pen = CreatePen(drawStyle_, drawWidth_, c);
        HGDIOBJ old = SelectObject(dc, pen);
        if (box == 1) {
            // The hollow brush leaves the inside as it was, whatever FillStyle says.
            HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
            Rectangle(dc, std::min(ax, bx), std::min(ay, by), std::max(ax, bx) + 1, std::max(ay, by) + 1);
            SelectObject(dc, oldBrush);
        } else {
            MoveToEx(dc, ax, ay, nullptr);
            LineTo(dc, bx, by);
        }
        // GDI does not delete a pen that is still selected, so the old one goes back first.
        SelectObject(dc, old);
        DeleteObject(pen);
    }
    currentX_ = x2;
    currentY_ = y2;
}

void PictureBox::PSet(float x, float y, long color) {
    HDC dc = hDC();
    COLORREF c = colorRef(color, ForeColor());
    if (drawWidth_ <= 1) {
        SetPixel(dc, PixelX(x), PixelY(y), c);
    } else {
        // A square of drawWidth_ pixels around the point: width 5 covers x - 2 to x + 2, width 4
        // covers x - 2 to x + 1.
        int r = drawWidth_ / 2;
        RECT rc{PixelX(x) - r, PixelY(y) - r, PixelX(x) - r + drawWidth_, PixelY(y) - r + drawWidth_};
        HBRUSH brush = CreateSolidBrush(c);
        FillRect(dc, &rc, brush);
        DeleteObject(brush);
    }
    currentX_ = x;
    currentY_ = y;
}

long PictureBox::Point(float x, float y) {
    int px = PixelX(x), py = PixelY(y);
    if (!surface_->Image().rect().contains(px, py)) return -1;
    return long(GetPixel(hDC(), px, py));
}

void PictureBox::Circle(float x, float y, float radius, long color) {
    HDC dc = hDC();
    HPEN pen = CreatePen(drawStyle_, drawWidth_, colorRef(color, ForeColor()));
    HGDIOBJ old = SelectObject(dc, pen);
    // FillStyle 0 fills with FillColor; other values leave the circle hollow. The 0 here also
    // records that there is no brush to delete.
    HBRUSH brush = fillStyle_ == 0 ? CreateSolidBrush(colorRef(long(fillColor_), fillColor_)) : 0;
    HGDIOBJ oldBrush = SelectObject(dc, brush ? HGDIOBJ(brush) : GetStockObject(NULL_BRUSH));
    // The radius is measured on the X scale alone, so the shape is round in pixels even when the
    // two scales differ. With the + 1 below, a radius of 5 spans 11 pixels.
    int cx = PixelX(x), cy = PixelY(y), r = TwipsToPixelsX(UnitsToTwipsX(radius, false));
    Ellipse(dc, cx - r, cy - r, cx + r + 1, cy + r + 1);
    SelectObject(dc, oldBrush);
    SelectObject(dc, old);
    if (brush) DeleteObject(brush);
    DeleteObject(pen);
    currentX_ = x;
    currentY_ = y;
}

void PictureBox::Print(const String& text) {
    HDC dc = hDC();
    StdFont f = Font();
    LOGFONTW lf{};
    // Points to pixels at 96 per inch: 12 points give -16. The minus sign asks for character
    // height rather than cell height.
    lf.lfHeight = -LONG(std::lround(double(f.Size) * 96.0 / 72.0));
    lf.lfWeight = f.Bold ? 700 : 400;
    lf.lfItalic = f.Italic;
    lf.lfUnderline = f.Underline;
    lf.lfCharSet = BYTE(f.Charset);
    // Copies at most LF_FACESIZE - 1 characters, so the zeroed lf keeps a terminating null.
    std::copy(f.Name.begin(), f.Name.begin() + long(std::min(f.Name.size(), size_t(LF_FACESIZE - 1))), lf.lfFaceName);
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, COLORREF(TranslateColor(ForeColor())));
    // CRLF and LF both break lines. The lines share the starting CurrentX, which returns to the
    // left edge after the loop.
    for (const String& line : Split(Replace(text, u"\r\n", u"\n"), u"\n")) {
        TextOutW(dc, PixelX(currentX_), PixelY(currentY_), line.c_str(), int(line.size()));
        currentY_ += TextHeight(u"Ag");
    }
    if (text.empty()) currentY_ += TextHeight(u"Ag");
    currentX_ = ScaleLeft();
    SelectObject(dc, old);
    DeleteObject(font);
}

void PictureBox::PaintPicture(const forms::Picture& picture, float x, float y, float width, float height) {
    const QImage* img = picture.Image();
    if (!img) Raise(errInvalidPicture, Name());
    Resized();
    // An omitted width or height falls back to the image's own pixels, separately, so one of them
    // can be stretched alone.
    QRect target(PixelX(x), PixelY(y), width == kKeep ? img->width() : TwipsToPixelsX(UnitsToTwipsX(width, false)),
                 height == kKeep ? img->height() : TwipsToPixelsY(UnitsToTwipsY(height, false)));
    {
        QPainter p(&surface_->Image());
        p.drawImage(target, *img);
    }
    // The painter bypasses the DC, so the repaint is requested here. CurrentX/Y stay put.
    Changed();
}

float PictureBox::TextWidth(const String& text) const {
    int widest = 0;
    for (const String& line : Split(Replace(text, u"\r\n", u"\n"), u"\n"))
        widest = std::max(widest, TextPixelWidth(Font(), line));
    return float(TwipsToUnitsX(PixelsToTwipsX(widest), false));
}

float PictureBox::TextHeight(const String& text) const {
    QFontMetrics m(QtFont(Font()));
    // Line feeds are counted, so CRLF is one break; an empty text is one line high.
    int lines = 1 + int(std::count(text.begin(), text.end(), u'\n'));
    return float(TwipsToUnitsY(PixelsToTwipsY(m.height() * lines), false));
}

// Event pixels are the whole control's; the scale starts inside the border.
float PictureBox::EventX(int pixelX) const {
    // With the 2-pixel border the canvas sits at x 2, so event pixel 12 is client pixel 10.
    int inset = ClientWidget() ? ClientWidget()->x() : 0;
    return float(TwipsToUnitsX(PixelsToTwipsX(pixelX - inset), true));
}
float PictureBox::EventY(int pixelY) const {
    int inset = ClientWidget() ? ClientWidget()->y() : 0;
    return float(TwipsToUnitsY(PixelsToTwipsY(pixelY - inset), true));
}

void PictureBox::SetProperty(const String& name, const forms::Value& v) {
    String n = UCase(name);
    // Names go through the setters, so their checks and side effects apply; Picture takes a file
    // name here and loads it.
    if (n == u"AUTOREDRAW") AutoRedraw(v.AsBool());
    else if (n == u"AUTOSIZE") AutoSize(v.AsBool());
    else if (n == u"BORDERSTYLE") BorderStyle(int(v.AsLong()));
    else if (n == u"SCALEMODE") ScaleMode(int(v.AsLong()));
    else if (n == u"DRAWWIDTH") DrawWidth(int(v.AsLong()));
    else if (n == u"DRAWSTYLE") DrawStyle(int(v.AsLong()));
    else if (n == u"FILLSTYLE") FillStyle(int(v.AsLong()));
    else if (n == u"FILLCOLOR") FillColor(OLE_COLOR(uint32_t(v.AsLong())));
    else if (n == u"PICTURE") Picture(forms::Picture::Load(v.AsString()));
    else if (n == u"CURRENTX") CurrentX(float(v.AsDouble()));
    else if (n == u"CURRENTY") CurrentY(float(v.AsDouble()));
    else Control::SetProperty(name, v);
}

forms::Value PictureBox::GetProperty(const String& name) const {
    String n = UCase(name);
    if (n == u"AUTOREDRAW") return autoRedraw_;
    if (n == u"SCALEMODE") return ScaleMode();
    if (n == u"SCALEWIDTH") return ScaleWidth();
    if (n == u"SCALEHEIGHT") return ScaleHeight();
    if (n == u"CURRENTX") return currentX_;
    if (n == u"CURRENTY") return currentY_;
    return Control::GetProperty(name);
}

}  // namespace orvo::forms
