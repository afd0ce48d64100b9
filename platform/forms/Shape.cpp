/*
 * Draws the shape control: a rectangle, oval or rounded rectangle, or its equal-sided form, with
 * back, fill and border. The setters store a field and repaint, and ShapeWidget works out the
 * outline afresh from those fields at each paint. One path serves all three layers, so they share
 * the same edge.
 */
#include "platform/forms/Shape.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <algorithm>

#include "platform/forms/CommonControlsInternal.h"
#include "platform/forms/Container.h"
#include "platform/forms/FormsInternal.h"
#include "platform/forms/Screen.h"
#include "platform/forms/core/Strings.h"

namespace orvo::forms {

class ShapeWidget : public QWidget {
public:
    ShapeWidget(Shape* shape, QWidget* parent) : QWidget(parent), s_(shape) {
        // Mouse events pass to the widget beneath, so a shape doesn't block clicks.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        int bw = s_->borderStyle_ == 0 ? 0 : s_->borderWidth_;
        // Half the pen lies outside the path, so the rectangle is inset to keep the border within
        // the widget. A border of 3 on a width of 40 puts the path from 1.5 to 38, and the stroke
        // ends at 39.5.
        QRectF r = QRectF(rect()).adjusted(bw / 2.0, bw / 2.0, -(bw + 1) / 2.0, -(bw + 1) / 2.0);
        int k = s_->shape_;
        if (k == vbShapeSquare || k == vbShapeCircle || k == vbShapeRoundedSquare) {
            double side = std::min(r.width(), r.height());
            // The equal-sided kinds take the shorter side and stay centred: 60 by 40 gives a
            // square of 40 with 10 free at left and right.
            r = QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
        }
        QPainterPath path;
        if (k == vbShapeOval || k == vbShapeCircle) path.addEllipse(r);
        else if (k == vbShapeRoundedRectangle || k == vbShapeRoundedSquare) {
            double radius = std::min(r.width(), r.height()) / 6;
            path.addRoundedRect(r, radius, radius);
        } else path.addRect(r);
        if (s_->backStyle_ == 1) p.fillPath(path, QColorOf(s_->BackColor()));
        // Painted over the back. Style 0 covers it, 1 leaves it showing, and higher ones draw a
        // diagonal hatch with the back visible between the lines.
        if (s_->fillStyle_ == 0) p.fillPath(path, QColorOf(s_->fillColor_));
        else if (s_->fillStyle_ > 1) p.fillPath(path, QBrush(QColorOf(s_->fillColor_), Qt::BDiagPattern));
        // Border style 0 has set bw to 0, so no outline is drawn; the border comes last to lie on
        // top of the fill.
        if (bw > 0) {
            p.setPen(QPen(QColorOf(s_->borderColor_), bw, PenStyleOf(s_->borderStyle_)));
            p.drawPath(path);
        }
    }

private:
    Shape* s_;
};

Shape::Shape() { BackColor(vbWindowBackground); }

QWidget* Shape::CreateWidget(QWidget* parent) {
    // Takes the shape out of the Tab order before its widget is made.
    TabStop(false);
    return new ShapeWidget(this, parent);
}

// Each setter stores its value unchecked and repaints if the widget exists.
#define SHAPE_SETTER(Type, Name, field)   \
    void Shape::Name(Type v) {            \
        field = v;                        \
        if (Widget()) Widget()->update(); \
    }
SHAPE_SETTER(int, ShapeKind, shape_)
SHAPE_SETTER(int, BackStyle, backStyle_)
SHAPE_SETTER(int, FillStyle, fillStyle_)
SHAPE_SETTER(OLE_COLOR, FillColor, fillColor_)
SHAPE_SETTER(OLE_COLOR, BorderColor, borderColor_)
SHAPE_SETTER(int, BorderWidth, borderWidth_)
SHAPE_SETTER(int, BorderStyle, borderStyle_)
#undef SHAPE_SETTER

void Shape::SetProperty(const String& name, const forms::Value& v) {
    String n = UCase(name);
    // Colours pass through uint32_t, so a negative long keeps its 32-bit pattern.
    if (n == u"SHAPE") ShapeKind(int(v.AsLong()));
    else if (n == u"BACKSTYLE") BackStyle(int(v.AsLong()));
    else if (n == u"FILLSTYLE") FillStyle(int(v.AsLong()));
    else if (n == u"FILLCOLOR") FillColor(OLE_COLOR(uint32_t(v.AsLong())));
    else if (n == u"BORDERCOLOR") BorderColor(OLE_COLOR(uint32_t(v.AsLong())));
    else if (n == u"BORDERWIDTH") BorderWidth(int(v.AsLong()));
    else if (n == u"BORDERSTYLE") BorderStyle(int(v.AsLong()));
    else Control::SetProperty(name, v);
}

forms::Value Shape::GetProperty(const String& name) const {
    String n = UCase(name);
    if (n == u"SHAPE") return shape_;
    if (n == u"FILLCOLOR") return long(fillColor_);
    if (n == u"BORDERCOLOR") return long(borderColor_);
    return Control::GetProperty(name);
}

}  // namespace orvo::forms
