/*
 * Runs a control written as UserControl_ handlers: widget events become handler calls made through
 * RunHandler, and drawing goes to an off-screen surface that PaintWidget copies to the window.
 * WidgetCreated runs Initialize once and then the first Resize; before that, Resized only updates
 * the display name and the surface. While Paint runs, painting_ is set, so that hDC and Cls do not
 * ask for yet another paint. The constituent controls are owned by Impl and found by upper-cased
 * name together with index.
 */
#include "platform/forms/UserControl.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <utility>

#include "platform/forms/CommonControlsInternal.h"
#include "platform/forms/Form.h"
#include "platform/forms/FormsInternal.h"
#include "platform/forms/Screen.h"
#include "platform/forms/core/Strings.h"
#include "platform/win32/window_internal.h"

namespace orvo::forms {

struct UserControl::Impl {
    DrawingSurface surface;
    std::vector<std::unique_ptr<Control>> controls;
};

namespace {

// Fills the region's rectangles with what QImage::fill would store.
void clearRegion(QImage& image, const QRegion& region, QColor fill) {
    // Source mode stores the colour as it is, alpha included, instead of blending it with the old
    // pixels.
    if (image.format() != QImage::Format_RGB32) {
        QPainter p(&image);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect& r : region) p.fillRect(r, fill);
        return;
    }
    // Filling a one-pixel image lets Qt turn the colour into the stored pixel value, so the loop
    // below can write plain 32-bit words.
    QImage one(1, 1, QImage::Format_RGB32);
    one.fill(fill);
    const uint32_t pixel = reinterpret_cast<const uint32_t*>(one.constBits())[0];
    for (const QRect& rect : region) {
        // The rows are written through raw pointers, so each rectangle must first be cut to the
        // image. One that lies wholly outside becomes empty, with its bottom above its top, and
        // the row loop does not run.
        const QRect r = rect & image.rect();
        for (int y = r.top(); y <= r.bottom(); ++y) {
            auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y)) + r.left();
            std::fill(row, row + r.width(), pixel);
        }
    }
}

// Forwards paint, mouse and key events to the UserControl and keeps nothing but the pointer to it.
// That pointer is used unchecked, so the UserControl must outlive any event sent to this widget.
class UserControlWidget : public QWidget {
public:
    UserControlWidget(UserControl* c, QWidget* parent) : QWidget(parent), c_(c) {
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent* e) override { c_->PaintWidget(this, e->region()); }
    void mousePressEvent(QMouseEvent* e) override { mouse(e, 0); }
    void mouseMoveEvent(QMouseEvent* e) override { mouse(e, 1); }
    void mouseReleaseEvent(QMouseEvent* e) override { mouse(e, 2); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { mouse(e, 3); }
    void keyPressEvent(QKeyEvent* e) override { key(e, true); }
    void keyReleaseEvent(QKeyEvent* e) override { key(e, false); }

private:
    void mouse(QMouseEvent* e, int kind) {
        // A move event has no button of its own, so the buttons held down are reported; the other
        // kinds report the one button that caused the event.
        int buttons = kind == 1 ? int(e->buttons()) : int(e->button());
        c_->DeliverMouse(kind, ButtonOf(buttons), ShiftOf(int(e->modifiers())), int(e->position().x()),
                         int(e->position().y()));
    }
    void key(QKeyEvent* e, bool down) {
        int16_t code = int16_t(orvo::VirtualKeyFromQt(e->key(), e->modifiers()));
        // A key with no virtual key code raises no KeyDown or KeyUp, yet may still raise KeyPress
        // below if it produces text.
        if (code) c_->DeliverKey(down, code, ShiftOf(int(e->modifiers())));
        // KeyPress follows KeyDown and comes from the typed text, not the key. Text starting with
        // a character below 8 (backspace) is dropped, and only the first character is delivered.
        if (down && !e->text().isEmpty() && e->text()[0].unicode() >= 8) {
            String typed = FromUtf8(e->text().toStdString());
            int16_t ascii = int16_t(Asc(typed));
            c_->DeliverKeyPress(ascii);
        }
    }
    UserControl* c_;
};

}  // namespace

UserControl::UserControl() : impl_(std::make_unique<Impl>()) { scale_.mode = vbTwips; }

UserControl::~UserControl() {
    // Constituents first (reverse order), while the widget they live on is still here.
    while (!impl_->controls.empty()) impl_->controls.pop_back();
}

// Constituents are retired before the control that holds them.
void UserControl::Retire() {
    for (auto& c : impl_->controls) c->Retire();
    Control::Retire();
}

QWidget* UserControl::CreateWidget(QWidget* parent) {
    auto* w = new UserControlWidget(this, parent);
    // An opaque control paints every pixel it covers: what lies under it is
    // not painted first (a control repainting part of itself often, an album
    // say, would repaint its container each time).
    w->setAttribute(Qt::WA_OpaquePaintEvent, backStyle_ != 0);
    // The ambient values are copied from the form here; nothing in this class refreshes the font
    // and colours when the form's change later.
    if (form_) {
        ambient_.Font = form_->Font();
        ambient_.BackColor = form_->BackColor();
        ambient_.ForeColor = form_->ForeColor();
    }
    return w;
}

void UserControl::WidgetCreated() {
    // The flag is set before the handler runs, so a nested or later call cannot initialize twice,
    // and so that the Resized call below does raise Resize.
    if (initialized_) return;
    initialized_ = true;
    RunHandler([&] { UserControl_Initialize(); });
    Resized();  // Resize follows Initialize, as at design
}

void UserControl::Resized() {
    QWidget* w = Widget();
    ambient_.DisplayName = Name();
    // An element of a control array shows its index: a control List with index 2 becomes List(2).
    // A negative index means it is not in an array.
    if (Index() >= 0) {
        std::string i = std::to_string(Index());
        ambient_.DisplayName = Name() + u"(" + String(i.begin(), i.end()) + u")";
    }
    // The surface takes its new size before the handler runs, so drawing done in Resize has the
    // full area.
    if (w) impl_->surface.Resize(w->size(), QColorOf(BackColor()));
    if (initialized_) RunHandler([&] { UserControl_Resize(); });
}

HDC UserControl::hDC() {
    // The surface is matched to the widget first, since code may ask for the device context before
    // any paint has sized it.
    if (QWidget* w = Widget()) impl_->surface.Resize(w->size(), QColorOf(BackColor()));
    return impl_->surface.DC([this] {
        // No update is asked for during Paint: it would schedule the next paint, whose handler
        // would draw again, without end.
        if (Widget() && !painting_) Widget()->update();
    });
}

void UserControl::AutoRedraw(bool autoRedraw) {
    autoRedraw_ = autoRedraw;
    if (Widget()) Widget()->update();
}

void UserControl::BackStyle(int style) {
    backStyle_ = style;
    if (Widget()) {
        // The two attributes are opposites and change together: a see-through control needs what
        // lies under it painted first, an opaque one does not.
        Widget()->setAttribute(Qt::WA_TranslucentBackground, style == 0);
        Widget()->setAttribute(Qt::WA_OpaquePaintEvent, style != 0);
    }
}

void UserControl::BorderStyle(int style) {
    borderStyle_ = style;
    if (Widget()) Widget()->update();
}

void UserControl::Cls() {
    impl_->surface.Clear(QColorOf(BackColor()));
    if (Widget() && !painting_) Widget()->update();
}

void UserControl::Refresh() {
    // Shown at the next paint of the window, with everything else that changed: an immediate
    // repaint would paint every pending part of the window at once, and again for each Refresh.
    if (Widget()) Widget()->update();
}

void UserControl::PaintWidget(QWidget* widget, const QRegion& region) {
    impl_->surface.Resize(widget->size(), QColorOf(BackColor()));
    // With AutoRedraw on, the surface keeps what was drawn on it: it is neither cleared nor handed
    // to Paint, just copied to the window.
    if (!autoRedraw_) {
        painting_ = true;
        // Paint draws on a cleared surface; only what this paint shows need be
        // cleared (the rest is not shown before a later paint clears it).
        clearRegion(impl_->surface.Image(), region, QColorOf(BackColor()));
        RunHandler([&] { UserControl_Paint(); });
        painting_ = false;
    }
    QPainter p(widget);
    if (backStyle_ != 0) {
        // Rect by rect, each a plain copy: a region with the children cut out
        // would make the whole image go through the slow blending path. The
        // painter starts clipped to that region: only a rectangle as the clip
        // lets the copy be a block copy rather than a blend spread over threads.
        const QImage& image = impl_->surface.Image();
        for (const QRect& r : region) {
            p.setClipRect(r);
            p.drawImage(r.topLeft(), image, r);
        }
        p.setClipping(false);
    }
    // The border goes on last, straight onto the widget, so it covers the picture and never
    // becomes part of the surface.
    if (borderStyle_) {
        p.setPen(QColorOf(vbButtonShadow));
        // A one-pixel pen draws one pixel beyond the rectangle's width and height: for a widget
        // 100 wide, a rectangle of 99 puts the right edge on column 99, the last visible one.
        p.drawRect(widget->rect().adjusted(0, 0, -1, -1));
    }
}

void UserControl::DeliverMouse(int kind, int16_t button, int16_t shift, int px, int py) {
    float x = EventX(px), y = EventY(py);
    RunHandler([&] {
        switch (kind) {
        case 0: UserControl_MouseDown(button, shift, x, y); break;
        case 1: UserControl_MouseMove(button, shift, x, y); break;
        case 2:
            UserControl_MouseUp(button, shift, x, y);
            // Click follows MouseUp, and only for a left button released over the control.
            // Widget() is asked again because the MouseUp handler has run in between. The test
            // uses pixels, while the handlers get scale units.
            if (button == vbLeftButton && Widget() && Widget()->rect().contains(px, py)) UserControl_Click();
            break;
        default: UserControl_DblClick(); break;
        }
    });
}

void UserControl::DeliverKey(bool down, int16_t& code, int16_t shift) {
    RunHandler([&] {
        if (down) UserControl_KeyDown(code, shift);
        else UserControl_KeyUp(code, shift);
    });
}

void UserControl::DeliverKeyPress(int16_t& ascii) {
    RunHandler([&] { UserControl_KeyPress(ascii); });
}

// Handlers get positions in the control's scale units, so pixels go through twips first; the
// constructor sets the scale mode to twips.
float UserControl::EventX(int pixelX) const { return float(TwipsToUnitsX(PixelsToTwipsX(pixelX), true)); }
float UserControl::EventY(int pixelY) const { return float(TwipsToUnitsY(PixelsToTwipsY(pixelY), true)); }

void UserControl::InitProperties() {
    RunHandler([&] { UserControl_InitProperties(); });
    // Cleared after the handler, because properties it sets may report themselves through
    // PropertyChanged; freshly initialized values do not count as changes.
    changed_.clear();
}

void UserControl::ReadProperties(const PropertyBag& bag) {
    RunHandler([&] { UserControl_ReadProperties(bag); });
    changed_.clear();
}

PropertyBag UserControl::WriteProperties() {
    PropertyBag bag;
    RunHandler([&] { UserControl_WriteProperties(bag); });
    // What has just been written to the bag is no longer pending.
    changed_.clear();
    return bag;
}

void UserControl::PropertyChanged(const String& name) {
    // Each name is listed once, however often it changes. The comparison is exact, so spellings
    // that differ in case count as two names.
    if (std::find(changed_.begin(), changed_.end(), name) == changed_.end()) changed_.push_back(name);
}

// Creates a constituent at a position in twips and keeps ownership; the caller gets a reference
// that holds until RemoveControl or the end of this control. The control must already belong to a
// form.
Control& UserControl::AddControl(ControlMaker make, const String& name, int index, double left, double top,
                                 double width, double height) {
    if (!make || !form_) Raise(errInvalidCall, name);
    if (FindControl(name, index)) Raise(errObjectAlreadyLoaded, name);
    std::unique_ptr<Control> c = make();
    c->SetTwips(left, top, width, height);
    c->Attach(*form_, *this, name, index);
    // Listed only after Attach has succeeded: if that throws, the local pointer destroys the
    // control and the list stays as it was.
    impl_->controls.push_back(std::move(c));
    return *impl_->controls.back();
}

Control* UserControl::FindControl(const String& name, int index) const {
    String key = UCase(name);
    for (auto& c : impl_->controls)
        if (c->Index() == index && c->FoldedName() == key) return c.get();
    return nullptr;
}

void UserControl::RemoveControl(const String& name, int index) {
    auto& list = impl_->controls;
    String key = UCase(name);
    auto it =
        std::find_if(list.begin(), list.end(), [&](auto& c) { return c->Index() == index && c->FoldedName() == key; });
    if (it == list.end()) Raise(errNoControlArrayElement, name);
    // Ownership moves out before the erase, so the control is destroyed at the end of the
    // function, when the list no longer has an entry for it.
    std::unique_ptr<Control> gone = std::move(*it);
    list.erase(it);
}

std::vector<int> UserControl::ControlIndexes(const String& name) const {
    std::vector<int> out;
    String key = UCase(name);
    for (auto& c : impl_->controls)
        if (c->FoldedName() == key) out.push_back(c->Index());
    // Sorted by index, not by creation: elements added as 2, 0, 1 come back as 0, 1, 2. An unknown
    // name gives an empty list.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace orvo::forms
