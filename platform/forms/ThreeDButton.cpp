#include "platform/forms/ThreeDButton.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include "platform/forms/CommonControlsInternal.h"
#include "platform/forms/FormsInternal.h"

namespace orvo::forms {

bool StripFrame(int stripWidth, int frames, int frame, int* x, int* width) {
    if (stripWidth <= 0 || frames < 1 || frame < 1 || frame > frames) return false;
    const int w = stripWidth / frames;
    if (w <= 0) return false;
    *x = (frame - 1) * w;
    *width = w;
    return true;
}

namespace {

// The button surface: raised or sunken bevel, face picture, caption.
class ThreeDButtonWidget final : public QWidget {
public:
    ThreeDButtonWidget(ThreeDButton* owner, QWidget* parent) : QWidget(parent), owner_(owner) {
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true);
        // The face covers every pixel in an opaque colour: what lies under it need not be painted first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    // The button is going: the widget outlives it until deleteLater and may still
    // get the leave event of its own hiding.
    void Orphan() {
        owner_ = nullptr;
        setAttribute(Qt::WA_OpaquePaintEvent, false);  // paints nothing from now on
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!owner_) return;
        QPainter p(this);
        owner_->PaintFace(p, rect(), owner_->Pressed() || held_);
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (!owner_) return;
        if (e->button() == Qt::LeftButton && owner_->Enabled()) {
            held_ = true;
            update();
        }
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (!owner_) return;
        const bool inside = rect().contains(e->position().toPoint());
        owner_->NoteHover(inside, int(e->position().x()), int(e->position().y()));
        if (held_ != (inside && (e->buttons() & Qt::LeftButton))) {
            held_ = inside && (e->buttons() & Qt::LeftButton);
            update();
        }
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        const bool was = held_;
        held_ = false;
        update();
        if (owner_ && was && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            owner_->UserClicked();
    }
    void leaveEvent(QEvent*) override {
        if (owner_) owner_->NoteHover(false, 0, 0);
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (owner_ && e->key() == Qt::Key_Space && !e->isAutoRepeat()) owner_->UserClicked();
        else QWidget::keyPressEvent(e);
    }

private:
    ThreeDButton* owner_;
    bool held_ = false;
};

}  // namespace

ThreeDButton::ThreeDButton() = default;

ThreeDButton::~ThreeDButton() {
    if (auto* w = dynamic_cast<ThreeDButtonWidget*>(Widget())) w->Orphan();
}

// A property set to the value it has changes no pixel: no repaint (the viewer sets its
// captions at every image step).
void ThreeDButton::Caption(const String& caption) {
    if (caption == caption_) return;
    caption_ = caption;
    Update();
}

void ThreeDButton::Picture(const orvo::forms::Picture& picture) {
    if (picture == picture_) return;
    picture_ = picture;
    Update();
}

void ThreeDButton::PictureFrames(int frames) {
    if (frames < 1) RaiseControlError(errInvalidPropertyValue, Name());
    if (frames == frames_) return;
    frames_ = frames;
    Update();
}

void ThreeDButton::PictureFrame(int frame) {
    if (frame == frame_) return;
    frame_ = frame;
    Update();
}

void ThreeDButton::ButtonStyle(int style) {
    if (style == buttonStyle_) return;
    buttonStyle_ = style;
    Update();
}

void ThreeDButton::ApplyLook() {
    ApplyFont();
    Update();
}

void ThreeDButton::Update() {
    if (Widget()) Widget()->update();
}

void ThreeDButton::NoteHover(bool inside, int x, int y) {
    QWidget* w = Widget();
    if (!w) return;
    const bool was = w->property("orvoHover").toBool();
    if (inside == was) return;
    w->setProperty("orvoHover", inside);
    if (inside) MouseEnter(0, 0, EventX(x), EventY(y));
    else MouseExit();
}

namespace {

// One ring of the bevel: top and left edges, then bottom and right (which take the corners they share).
void BevelRing(QPainter& p, const QRect& o, const QColor& topLeft, const QColor& bottomRight) {
    if (o.width() < 2 || o.height() < 2) {
        p.setPen(topLeft);
        p.drawLine(o.topLeft(), o.topRight());
        p.drawLine(o.topLeft(), o.bottomLeft());
        p.setPen(bottomRight);
        p.drawLine(o.bottomLeft(), o.bottomRight());
        p.drawLine(o.topRight(), o.bottomRight());
        return;
    }
    // The same pixels as one-pixel pen lines, filled: a window of buttons paints far fewer strokes.
    p.fillRect(QRect(o.left(), o.top(), o.width(), 1), topLeft);
    p.fillRect(QRect(o.left(), o.top(), 1, o.height()), topLeft);
    p.fillRect(QRect(o.left(), o.bottom(), o.width(), 1), bottomRight);
    p.fillRect(QRect(o.right(), o.top(), 1, o.height()), bottomRight);
}

}  // namespace

void ThreeDButton::PaintFace(QPainter& p, const QRect& r, bool down) const {
    const QColor back = QColorOf(BackColor());
    p.fillRect(r, back);
    // Two-pixel bevel: light above-left when raised, dark when sunken.
    const QColor light = QColorOf(vb3DHighlight), shadow = QColorOf(vbButtonShadow), dark = QColorOf(vb3DDKShadow);
    const QRect o = r.adjusted(0, 0, -1, -1);
    BevelRing(p, o, down ? dark : light, down ? light : dark);
    BevelRing(p, o.adjusted(1, 1, -1, -1), down ? shadow : back.lighter(110), down ? back : shadow);

    const int shift = down ? 1 : 0;
    QRect face = r.adjusted(3 + shift, 3 + shift, -3 + shift, -3 + shift);
    int frames = frames_;
    const orvo::forms::Picture* strip = &picture_;
    if (down) {
        int downFrames = 0;
        if (const orvo::forms::Picture* d = DownPicture(&downFrames); d && *d) {
            strip = d;
            frames = downFrames;
        }
    }
    const QImage* held = strip->Image();
    const QImage image = held ? *held : QImage();
    int x = 0, w = 0;
    QRect textArea = face;
    if (!image.isNull() && StripFrame(image.width(), frames, frame_, &x, &w)) {
        const QRect cell(x, 0, w, image.height());  // the frame's part of the strip
        QRect target;
        // A face with no room below the picture for its caption shows the caption over the face.
        const bool beside = buttonStyle_ == 1 || caption_.empty() ||
                            face.height() < cell.height() + QFontMetrics(p.font()).height() / 2;
        if (beside) {
            // Centred alone, or at the left edge beside the caption.
            const int left = caption_.empty() ? face.left() + (face.width() - w) / 2 : face.left() + 1;
            target = QRect(left, face.top() + (face.height() - cell.height()) / 2, w, cell.height());
        } else {
            target = QRect(face.left() + (face.width() - w) / 2, face.top(), w, cell.height());
            textArea.setTop(target.bottom() + 1);
        }
        if (!Enabled()) {
            QImage grey =
                image.copy(cell).convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_RGB32);
            p.setOpacity(0.5);
            p.drawImage(target, grey);
            p.setOpacity(1.0);
        } else {
            p.drawImage(target, image, cell);
        }
    }
    if (!caption_.empty()) {
        p.setPen(QColorOf(Enabled() ? ForeColor() : vbGrayText));
        QString text = QString::fromStdU16String(caption_);
        p.drawText(textArea, int(Qt::AlignCenter | Qt::TextShowMnemonic), text);
    }
}

QWidget* ThreeDButton::CreateWidget(QWidget* parent) { return new ThreeDButtonWidget(this, parent); }

void ThreeDButton::SetProperty(const String& name, const orvo::forms::Value& v) {
    if (SameName(name, u"Caption")) Caption(v.AsString());
    else if (SameName(name, u"PictureFrames")) PictureFrames(int(v.AsLong()));
    else if (SameName(name, u"PictureFrame")) PictureFrame(int(v.AsLong()));
    else if (SameName(name, u"ButtonStyle")) ButtonStyle(int(v.AsLong()));
    else if (SameName(name, u"TagVariant")) TagVariant(v);
    else Control::SetProperty(name, v);
}

orvo::forms::Value ThreeDButton::GetProperty(const String& name) const {
    if (SameName(name, u"Caption")) return caption_;
    if (SameName(name, u"PictureFrames")) return frames_;
    if (SameName(name, u"PictureFrame")) return frame_;
    if (SameName(name, u"ButtonStyle")) return buttonStyle_;
    if (SameName(name, u"TagVariant")) return tagVariant_;
    return Control::GetProperty(name);
}

}  // namespace orvo::forms
