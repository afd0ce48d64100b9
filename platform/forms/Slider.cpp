#include "platform/forms/Slider.h"

#include <QEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <algorithm>
#include <optional>

#include "platform/forms/CommonControlsInternal.h"

namespace orvo::forms {

namespace {

// A track bar of many values draws a line per tick at every paint, and it
// repaints at every step of its thumb. The ticks depend only on what is kept
// here, so they are drawn once into a transparent layer and laid between the
// groove and the thumb, the order in which the style paints them. Only the
// Fusion style is known to paint the three parts independently of each other;
// under any other style the slider paints as Qt paints it.
class TickLayerSlider final : public QSlider {
public:
    explicit TickLayerSlider(QWidget* parent) : QSlider(parent) { Follow(parent); }

protected:
    // A track bar erases its background with its container's colour, as the
    // system's does. So it is opaque, and a step of its thumb repaints the bar
    // alone, not the container under it as well; Qt then leaves it out of the
    // container's repaints, and it follows the container's colour itself.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::ParentAboutToChange) Follow(nullptr);
        const bool done = QSlider::event(e);
        if (e->type() == QEvent::ParentChange) Follow(parentWidget());
        KeepOpaque(*this, *e);
        return done;
    }
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == container_ && e->type() == QEvent::PaletteChange) update();
        return QSlider::eventFilter(watched, e);
    }

    // Fusion draws nothing of the value but the thumb and the groove's fill up
    // to it: a value that leaves the thumb where it was painted (a step through
    // more values than the track has pixels) changes no pixel.
    void sliderChange(SliderChange change) override {
        if (change == SliderValueChange && painted_ && Fusion() && Thumb(Option()) == *painted_) return;
        QSlider::sliderChange(change);
    }

    void paintEvent(QPaintEvent* e) override {
        QStyle* st = style();
        QStyleOptionSlider opt = Option();
        const bool fusion = Fusion();
        painted_ = fusion ? std::optional(Thumb(opt)) : std::nullopt;
        if (tickPosition() == NoTicks || rect().isEmpty() || !fusion) {
            EraseBackground();
            return QSlider::paintEvent(e);
        }
        QPainter p(this);
        p.fillRect(rect(), BackgroundColor());
        opt.subControls = QStyle::SC_SliderGroove;
        st->drawComplexControl(QStyle::CC_Slider, &opt, &p, this);
        p.drawPixmap(0, 0, Ticks(opt));
        opt.subControls = QStyle::SC_SliderHandle;
        st->drawComplexControl(QStyle::CC_Slider, &opt, &p, this);
    }

private:
    void Follow(QWidget* container) {
        if (container_) container_->removeEventFilter(this);
        container_ = container;
        if (container_) container_->installEventFilter(this);
        update();
    }
    QColor BackgroundColor() const { return (container_ ? container_ : this)->palette().color(QPalette::Window); }
    void EraseBackground() {
        QPainter p(this);
        p.fillRect(rect(), BackgroundColor());
    }
    bool Fusion() const { return style()->name() == QLatin1String("fusion"); }
    QStyleOptionSlider Option() const {
        QStyleOptionSlider opt;
        initStyleOption(&opt);
        return opt;
    }
    QRect Thumb(const QStyleOptionSlider& opt) const {
        return style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
    }

    // What the ticks' pixels are made of: the option's geometry, range and steps,
    // state (focus changes their colour), palette and font, the style and the scale.
    struct Key {
        QRect rect;
        qreal dpr = 0;
        const QStyle* style = nullptr;
        int orientation = 0, tickPosition = 0, tickInterval = 0, minimum = 0, maximum = 0, singleStep = 0, pageStep = 0;
        bool upsideDown = false;
        int direction = 0;
        QStyle::State state;
        qint64 palette = 0;
        int colorGroup = 0;
        QFont font;
        bool operator==(const Key&) const = default;
    };

    const QPixmap& Ticks(const QStyleOptionSlider& opt) {
        const Key key{opt.rect,
                      devicePixelRatioF(),
                      style(),
                      int(opt.orientation),
                      int(opt.tickPosition),
                      opt.tickInterval,
                      opt.minimum,
                      opt.maximum,
                      opt.singleStep,
                      opt.pageStep,
                      opt.upsideDown,
                      int(opt.direction),
                      opt.state,
                      opt.palette.cacheKey(),
                      int(opt.palette.currentColorGroup()),
                      font()};
        if (!ticks_.isNull() && key == key_) return ticks_;
        key_ = key;
        ticks_ = QPixmap((QSizeF(opt.rect.size()) * key.dpr).toSize());
        ticks_.setDevicePixelRatio(key.dpr);
        ticks_.fill(Qt::transparent);
        QPainter p(&ticks_);
        QStyleOptionSlider only = opt;
        only.subControls = QStyle::SC_SliderTickmarks;
        style()->drawComplexControl(QStyle::CC_Slider, &only, &p, this);
        return ticks_;
    }

    QPointer<QWidget> container_;
    Key key_;
    QPixmap ticks_;
    std::optional<QRect> painted_;  // the thumb at the last paint, under Fusion
};

}  // namespace

Slider::Slider() : RangeControl(Rules{10, 5, 0, false, true}) {}

void Slider::TickStyle(int style) {
    if (style < sldBottomRight || style > sldNoTicks) RaiseControlError(errInvalidPropertyValue, Name());
    tickStyle_ = style;
    Sync();
}

void Slider::TickFrequency(long v) {
    tickFrequency_ = std::max(1L, v);
    Sync();
}

void Slider::Orientation(int o) {
    orientation_ = o == ccOrientationVertical ? ccOrientationVertical : ccOrientationHorizontal;
    Sync();
}

void Slider::SyncLook(QAbstractSlider& widget) {
    auto& s = static_cast<QSlider&>(widget);
    s.setOrientation(orientation_ == ccOrientationVertical ? Qt::Vertical : Qt::Horizontal);
    // Qt repaints and asks its parent for a new layout at each of these calls, changed or not.
    if (s.tickInterval() != int(tickFrequency_)) s.setTickInterval(int(tickFrequency_));
    static const QSlider::TickPosition kTicks[] = {QSlider::TicksBelow, QSlider::TicksAbove, QSlider::TicksBothSides,
                                                   QSlider::NoTicks};
    if (s.tickPosition() != kTicks[tickStyle_]) s.setTickPosition(kTicks[tickStyle_]);
}

QWidget* Slider::CreateWidget(QWidget* parent) {
    auto* s = new TickLayerSlider(parent);
    s->setFocusPolicy(Qt::StrongFocus);
    Connect(s);
    return s;
}

void Slider::SetProperty(const String& name, const orvo::forms::Value& v) {
    if (SameName(name, u"TickStyle")) TickStyle(int(v.AsLong()));
    else if (SameName(name, u"TickFrequency")) TickFrequency(v.AsLong());
    else if (SameName(name, u"Orientation")) Orientation(int(v.AsLong()));
    else RangeControl::SetProperty(name, v);
}

orvo::forms::Value Slider::GetProperty(const String& name) const {
    if (SameName(name, u"TickStyle")) return tickStyle_;
    if (SameName(name, u"TickFrequency")) return tickFrequency_;
    if (SameName(name, u"Orientation")) return orientation_;
    return RangeControl::GetProperty(name);
}

}  // namespace orvo::forms
