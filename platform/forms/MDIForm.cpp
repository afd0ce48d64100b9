/*
 * Hosts child forms in a Qt MDI area placed on the frame's client widget. AddChild wraps a child's
 * window in a subwindow, layout of the aligned controls resizes the area, and activation of a
 * subwindow is passed on to the form inside it.
 */
#include "platform/forms/MDIForm.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

#include "platform/forms/CommonControlsInternal.h"
#include "platform/forms/FormsInternal.h"
#include "platform/forms/Screen.h"

namespace orvo::forms {

MDIForm::MDIForm(FormDesign design) : Form(std::move(design)) {}

MDIForm::~MDIForm() = default;

MDIForm* TheMDIForm() {
    for (Form* f : Forms())
        if (auto* m = dynamic_cast<MDIForm*>(f)) return m;
    return nullptr;
}

void MDIForm::CreateWindow() {
    // The base call comes first, as the area needs the client widget for its parent.
    Form::CreateWindow();
    // The MDI area lives on the client, under the aligned controls' edges.
    area_ = new QMdiArea(ClientWidget());
    area_->setBackground(QColorOf(vbApplicationWorkspace));
    area_->setGeometry(ClientWidget()->rect());
    area_->lower();
    QObject::connect(area_, &QMdiArea::subWindowActivated, area_, [](QMdiSubWindow* sub) {
        // Qt passes null when no subwindow is active any more.
        if (!sub || !sub->widget()) return;
        if (Form* f = FormOfWidget(sub->widget())) f->NoteActivated();
    });
}

void MDIForm::AlignedLayoutDone(double left, double top, double right, double bottom) {
    // The layout may be reported before CreateWindow has made the area.
    if (!area_) return;
    area_->setGeometry(PixelRect(left, top, std::max(0.0, right - left), std::max(0.0, bottom - top)));
}

void MDIForm::AddChild(Form& child) {
    QWidget* w = child.Window();
    if (!area_ || !w) return;
    // A child already wrapped is left as it is, so repeated calls add no second frame.
    if (qobject_cast<QMdiSubWindow*>(w->parentWidget())) return;
    // A child without a border has no title bar or frame inside the MDI area either.
    const Qt::WindowFlags flags =
        child.BorderStyle() == vbBSNone ? Qt::SubWindow | Qt::FramelessWindowHint : Qt::WindowFlags();
    QMdiSubWindow* sub = area_->addSubWindow(w, flags);
    // Qt sets this on subwindows it creates itself; left on, closing one would delete the form's
    // widget with it.
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
    // Adds the frame to the child's size: a 300 by 200 window with a frame taking 8 by 30 needs
    // 308 by 230.
    sub->resize(w->size() + (sub->size() - sub->contentsRect().size()));
}

Form* MDIForm::ActiveForm() const {
    QMdiSubWindow* sub = area_ ? area_->activeSubWindow() : nullptr;
    return sub && sub->widget() ? FormOfWidget(sub->widget()) : nullptr;
}

std::vector<Form*> MDIForm::Children() const {
    std::vector<Form*> out;
    for (Form* f : Forms())
        if (f != this && f->MDIChild()) out.push_back(f);
    return out;
}

void MDIForm::Arrange(int arrangement) {
    if (!area_) return;
    if (arrangement == vbCascade) area_->cascadeSubWindows();
    else area_->tileSubWindows();
}

}  // namespace orvo::forms
