// The MDI frame: a form whose client holds the MDI child forms (forms with
// MDIChild = True, shown inside it) in the space its aligned controls leave.
// Unloading it asks the frame, then every child (QueryUnload with
// vbFormMDIForm); then the children unload, then the frame. One per program.
#pragma once

#include "platform/forms/Form.h"

class QMdiArea;

namespace orvo::forms {

enum ArrangeConstants { vbCascade = 0, vbTileHorizontal = 1, vbTileVertical = 2, vbArrangeIcons = 3 };

class MDIForm : public Form {
public:
    explicit MDIForm(FormDesign design);
    ~MDIForm() override;
    // The active child (the runtime's MDIForm.ActiveForm); null when none.
    Form* ActiveForm() const;
    std::vector<Form*> Children() const;
    void Arrange(int arrangement);

    // Runtime side.
    void AddChild(Form& child);

protected:
    void CreateWindow() override;
    void AlignedLayoutDone(double left, double top, double right, double bottom) override;

private:
    QMdiArea* area_ = nullptr;
};

// The loaded MDI frame, if any.
MDIForm* TheMDIForm();

}  // namespace orvo::forms
