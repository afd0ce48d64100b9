/*
 * Draws a straight line as a widget laid over the line's bounding box. The end points are held in
 * twips in the container's coordinates; the accessors convert them to and from the container's
 * units, and the end point setters finish in Place, which recomputes the box. Painting then
 * converts the same end points to pixels relative to the widget's position.
 */
#include "platform/forms/Line.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "platform/forms/CommonControlsInternal.h"
#include "platform/forms/Container.h"
#include "platform/forms/FormsInternal.h"
#include "platform/forms/Screen.h"
#include "platform/forms/core/Strings.h"

namespace orvo::forms {

// 1 and values outside 0 to 5 give a solid line.
Qt::PenStyle PenStyleOf(int borderStyle) {
    switch (borderStyle) {
    case 0: return Qt::NoPen;
    case 2: return Qt::DashLine;
    case 3: return Qt::DotLine;
    case 4: return Qt::DashDotLine;
    case 5: return Qt::DashDotDotLine;
    default: return Qt::SolidLine;
    }
}

class LineWidget : public QWidget {
public:
    LineWidget(Line* line, QWidget* parent) : QWidget(parent), line_(line) {
        // The widget covers the whole box around a slanted line, so without this it would take
        // clicks meant for what lies beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QPen pen(QColorOf(line_->BorderColor()), line_->BorderWidth(), PenStyleOf(line_->BorderStyle()));
        // Flat caps end the stroke at the end points; Qt's default square cap would run half the
        // pen width past them.
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        // The end points are relative to the container, the painter to this widget. An end at
        // pixel 100 in a widget placed at 98 is drawn at 2.5, the half putting it at the pixel's
        // centre.
        QPoint origin = pos();
        QPointF a(TwipsToPixelsX(line_->x1_) - origin.x() + 0.5, TwipsToPixelsY(line_->y1_) - origin.y() + 0.5);
        QPointF b(TwipsToPixelsX(line_->x2_) - origin.x() + 0.5, TwipsToPixelsY(line_->y2_) - origin.y() + 0.5);
        p.drawLine(a, b);
    }

private:
    Line* line_;
};

Line::Line() { ForeColor(vbWindowText); }

QWidget* Line::CreateWidget(QWidget* parent) {
    auto* w = new LineWidget(this, parent);
    TabStop(false);
    return w;
}

void Line::Place() {
    // Room for the pen on each side: width 1 pads by 2 pixels, so a level line still gets a box 4
    // pixels high instead of none.
    double pad = PixelsToTwipsX(borderWidth_ + 1);
    double l = std::min(x1_, x2_) - pad, t = std::min(y1_, y2_) - pad;
    SetTwips(l, t, std::fabs(x2_ - x1_) + 2 * pad, std::fabs(y2_ - y1_) + 2 * pad);
    // The box can move without changing size while the line inside it flips, as when x1 goes from
    // 0 to 20 with x2 at 10, so a repaint is asked for explicitly.
    if (Widget()) Widget()->update();
}

float Line::X1() const { return float(Container().TwipsToUnitsX(x1_, true)); }
float Line::Y1() const { return float(Container().TwipsToUnitsY(y1_, true)); }
float Line::X2() const { return float(Container().TwipsToUnitsX(x2_, true)); }
float Line::Y2() const { return float(Container().TwipsToUnitsY(y2_, true)); }
// The four setters each place the widget again, so moving both ends passes through intermediate
// boxes.
void Line::X1(float v) { x1_ = Container().UnitsToTwipsX(v, true), Place(); }
void Line::Y1(float v) { y1_ = Container().UnitsToTwipsY(v, true), Place(); }
void Line::X2(float v) { x2_ = Container().UnitsToTwipsX(v, true), Place(); }
void Line::Y2(float v) { y2_ = Container().UnitsToTwipsY(v, true), Place(); }

void Line::BorderColor(OLE_COLOR color) {
    borderColor_ = color;
    if (Widget()) Widget()->update();
}

void Line::BorderWidth(int width) {
    if (width < 1) Raise(errInvalidPropertyValue, Name());
    borderWidth_ = width;
    // The padding depends on the width, so a repaint alone would leave a thicker line cut off at
    // the old box.
    Place();
}

void Line::BorderStyle(int style) {
    borderStyle_ = style;
    if (Widget()) Widget()->update();
}

void Line::SetProperty(const String& name, const forms::Value& v) {
    String n = UCase(name);
    if (n == u"X1") X1(float(v.AsDouble()));
    else if (n == u"Y1") Y1(float(v.AsDouble()));
    else if (n == u"X2") X2(float(v.AsDouble()));
    else if (n == u"Y2") Y2(float(v.AsDouble()));
    else if (n == u"BORDERCOLOR") BorderColor(OLE_COLOR(uint32_t(v.AsLong())));
    else if (n == u"BORDERWIDTH") BorderWidth(int(v.AsLong()));
    else if (n == u"BORDERSTYLE") BorderStyle(int(v.AsLong()));
    else Control::SetProperty(name, v);
}

forms::Value Line::GetProperty(const String& name) const {
    String n = UCase(name);
    if (n == u"X1") return X1();
    if (n == u"Y1") return Y1();
    if (n == u"X2") return X2();
    if (n == u"Y2") return Y2();
    if (n == u"BORDERCOLOR") return long(borderColor_);
    if (n == u"BORDERWIDTH") return borderWidth_;
    return Control::GetProperty(name);
}

}  // namespace orvo::forms
