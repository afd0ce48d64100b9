#include "platform/forms/FlatScrollBar.h"

#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <algorithm>

#include "platform/forms/CommonControlsInternal.h"

namespace orvo::forms {

namespace {

QColor Mix(const QColor& a, const QColor& b, double t) {
    auto m = [t](int x, int y) { return int(x + (y - x) * t + 0.5); };
    return QColor(m(a.red(), b.red()), m(a.green(), b.green()), m(a.blue(), b.blue()));
}

// The bar drawn flat, in solid faces and lines of the palette's colours. The
// style's own drawing shades every part with gradients, which costs more than
// the page of pictures an album scrolls; the parts stay where the style puts
// them, so clicks, drags and keys land as before.
class FlatBarWidget final : public QScrollBar {
public:
    explicit FlatBarWidget(QWidget* parent) : QScrollBar(parent) {
        // Every pixel is drawn: nothing under the bar needs drawing when it moves.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    bool event(QEvent* e) override {
        const bool done = QScrollBar::event(e);
        KeepOpaque(*this, *e);
        return done;
    }

    // A new value moves only the thumb: where it was and where it goes are drawn again.
    void sliderChange(SliderChange change) override {
        if (change != SliderValueChange || shownThumb_.isNull() ||
            style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, this)) {
            QScrollBar::sliderChange(change);
            return;
        }
        QStyleOptionSlider opt;
        initStyleOption(&opt);
        const QRect now = style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, this);
        update(QRegion(ThumbArea(shownThumb_)) + ThumbArea(now));
    }

    void paintEvent(QPaintEvent*) override {
        QStyleOptionSlider opt;
        initStyleOption(&opt);
        const QStyle& st = *style();
        const auto part = [&](QStyle::SubControl sc) {
            return st.subControlRect(QStyle::CC_ScrollBar, &opt, sc, this);
        };
        const QPalette& pal = opt.palette;
        const QColor face = Mix(pal.color(QPalette::Button), pal.color(QPalette::Light), 0.5);
        const QColor pressed = Mix(pal.color(QPalette::Button), pal.color(QPalette::Mid), 0.5);
        const QColor groove = Mix(pal.color(QPalette::Window), pal.color(QPalette::Midlight), 0.25);
        const QColor line = pal.color(QPalette::Mid);
        // A disabled bar has grey arrows and no thumb: what it shows does not
        // depend on a range it no longer scrolls.
        const bool enabled = opt.state & QStyle::State_Enabled;
        const QColor arrow = enabled ? Mix(pal.color(QPalette::ButtonText), pal.color(QPalette::Button), 0.385)
                                     : Mix(pal.color(QPalette::Mid), pal.color(QPalette::Button), 0.5);
        const bool vertical = opt.orientation == Qt::Vertical;
        const bool sunken = opt.state & QStyle::State_Sunken;
        const auto faceOf = [&](QStyle::SubControl sc) {
            return sunken && (opt.activeSubControls & sc) ? pressed : face;
        };

        QPainter p(this);
        const QRect all = rect();
        p.fillRect(all, groove);
        // A button: its face, the line towards the groove and its arrow.
        const auto button = [&](QStyle::SubControl sc, bool towardsEnd) {
            const QRect r = part(sc);
            if (r.isEmpty()) return;
            p.fillRect(r, faceOf(sc));
            if (vertical) p.fillRect(r.left(), towardsEnd ? r.top() : r.bottom(), r.width(), 1, line);
            else p.fillRect(towardsEnd ? r.left() : r.right(), r.top(), 1, r.height(), line);
            // A triangle of 1, 3, 5 ... pixels, pointing up or left for the first button.
            const int h = std::max(2, (std::min(r.width(), r.height()) + 2) / 4);
            const QPoint c = r.center();
            for (int k = 0; k < h; ++k) {
                const int row = towardsEnd ? h - 1 - k : k;  // the first button's tip is its top row
                const int at = (vertical ? c.y() : c.x()) - h / 2 + k;
                if (vertical) p.fillRect(c.x() - row, at, 2 * row + 1, 1, arrow);
                else p.fillRect(at, c.y() - row, 1, 2 * row + 1, arrow);
            }
        };
        button(QStyle::SC_ScrollBarSubLine, false);
        button(QStyle::SC_ScrollBarAddLine, true);
        shownThumb_ = enabled ? part(QStyle::SC_ScrollBarSlider) : QRect();
        if (const QRect s = shownThumb_; !s.isEmpty()) {
            p.fillRect(s, faceOf(QStyle::SC_ScrollBarSlider));
            // Its lines lie just before it and on its last row: against a button, one line.
            if (vertical) {
                p.fillRect(s.left(), s.top() - 1, s.width(), 1, line);
                p.fillRect(s.left(), s.bottom(), s.width(), 1, line);
            } else {
                p.fillRect(s.left() - 1, s.top(), 1, s.height(), line);
                p.fillRect(s.right(), s.top(), 1, s.height(), line);
            }
        }
        // The edge towards the content it scrolls.
        if (vertical) p.fillRect(all.left(), all.top(), 1, all.height(), line);
        else p.fillRect(all.left(), all.top(), all.width(), 1, line);
    }

private:
    // The pixels a thumb covers, its line just before it included.
    QRect ThumbArea(const QRect& thumb) const {
        return orientation() == Qt::Vertical ? thumb.adjusted(0, -1, 0, 0) : thumb.adjusted(-1, 0, 0, 0);
    }
    QRect shownThumb_;  // where the last paint drew the thumb
};

}  // namespace

FlatScrollBar::FlatScrollBar() : RangeControl(Rules{32767, 1, 1, true, false}) {}

void FlatScrollBar::Orientation(int o) {
    orientation_ = o == cc2OrientationHorizontal ? cc2OrientationHorizontal : cc2OrientationVertical;
    Sync();
}

void FlatScrollBar::SyncLook(QAbstractSlider& bar) {
    bar.setOrientation(orientation_ == cc2OrientationHorizontal ? Qt::Horizontal : Qt::Vertical);
}

QWidget* FlatScrollBar::CreateWidget(QWidget* parent) {
    auto* bar = new FlatBarWidget(parent);
    Connect(bar);
    return bar;
}

void FlatScrollBar::SetProperty(const String& name, const orvo::forms::Value& v) {
    if (SameName(name, u"Orientation")) Orientation(int(v.AsLong()));
    else RangeControl::SetProperty(name, v);
}

orvo::forms::Value FlatScrollBar::GetProperty(const String& name) const {
    if (SameName(name, u"Orientation")) return orientation_;
    return RangeControl::GetProperty(name);
}

}  // namespace orvo::forms
