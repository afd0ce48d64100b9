// The magnifying glass's view of an imaging control on a form: the members
// beyond ICell that the glass calls, late-bound by name. Positions and sizes
// are in the container's units.
#pragma once

#include "orvoview/viewer/engine/OleValues.h"
#include "orvoview/viewer/fullscreen/Magnifier.h"
#include "platform/com/oleauto.h"
#include "platform/forms/OleControl.h"

namespace orvoview::viewer {

// Forwards the glass's calls to a form control by property and method name. It only borrows the
// control and the cell, so both must outlive it.
class OleMagnifierControl : public IMagnifierControl {
public:
    OleMagnifierControl(orvo::forms::OleControl& c, ICell& cell) : c_(c), cell_(cell) {}
    ICell& Cell() override { return cell_; }
    float ZoomEffective() override { return float(ole::Number(c_.Get(u"ZoomEffective"))); }
    void SetOutputPixelRange(int32_t lo, int32_t hi) override {
        c_.Call(u"OutputPixelRange", {orvo::com::Variant(LONG(lo)), orvo::com::Variant(LONG(hi))});
    }
    void SetActiveVoiLut(int32_t i) override { c_.SetProperty(u"ActiveVoiLut", long(i)); }
    int32_t Sharpness() override { return int32_t(ole::Number(c_.Get(u"Sharpness"))); }
    // The control writes its results through the two by-reference arguments. Only the bitmap
    // handle is handed on; the information variant is cleared here and the caller's BitInfo stays
    // as it was.
    void Duplicate(Handle& h, BitInfo&) override {
        LONG bitmap = 0;
        VARIANT info;
        // VariantClear reads the type field, so the variant must be initialised even if the call
        // never fills it.
        VariantInit(&info);
        orvo::com::Variant a0, a1;
        a0.vt = VT_BYREF | VT_I4, a0.plVal = &bitmap;
        a1.vt = VT_BYREF | VT_VARIANT, a1.pvarVal = &info;
        c_.Call(u"Duplicate", {a0, a1});
        VariantClear(&info);
        h = bitmap;
    }
    uint32_t GetDib() override { return uint32_t(ole::Long(c_.Call(u"GetDib"))); }
    double Left() override { return c_.Left(); }
    double Top() override { return c_.Top(); }
    // Move takes all four values at once, so a resize passes the present position and MoveTo the
    // present size.
    void SetSize(double w, double h) override { c_.Move(c_.Left(), c_.Top(), w, h); }
    void MoveTo(double l, double t) override { c_.Move(l, t, c_.Width(), c_.Height()); }
    void BringToFront() override { c_.ZOrder(0); }
    void SetSmoothDisplay(bool on) override { c_.SetProperty(u"SmoothDisplay", on); }

private:
    orvo::forms::OleControl& c_;
    ICell& cell_;
};

}  // namespace orvoview::viewer
