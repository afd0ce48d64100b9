// Base of every overlay object: streaming, pen and brush, id, the drawing
// protocol (PrepareDC/RestoreDC) and the label link of measuring objects.
// Shapes add the mixins (CPositionHolder, CHandleHolder, CPolyPosHolder,
// CMeasureHolder …) as virtual bases and are reached through dynamic casts.
#pragma once

#include <string>
#include <vector>

#include "kivra/overlay/CBrushHolder.h"
#include "kivra/overlay/CPenHolder.h"
#include "kivra/overlay/CScanline.h"
#include "kivra/overlay/PHStreamableBase.h"

class CPositionHolder;
class CToolOwner;

class CDrawObj : public PHStreamableBase, public CPenHolder, public CBrushHolder {
public:
    // Bit 31 of a record's link word: the object is a probe.
    static constexpr uint32_t kProbeLinkBit = 0x80000000u;

    CDrawObj() = default;
    ~CDrawObj() override = default;

    int32_t GetStreamSize() override { return 6; }
    int32_t GetType() override { return -1; }

    virtual int32_t Reserved11() { return 0; }
    virtual void Draw(HDC dc) = 0;
    // Invalidates the object's screen area through its owner.
    virtual void Invalidate();
    virtual bool HasMeasure() { return false; }
    virtual int32_t GetId() const { return id_; }
    virtual void SetId(int32_t id) { id_ = id; }
    virtual PHInStream& Read16(PHInStream& in, int32_t& remaining) {
        (void)remaining;
        return in;
    }
    virtual PHOutStream& Write16(PHOutStream& out) { return out; }
    // 0: no compact 16-bit form.
    virtual int32_t GetStreamSize16() { return 0; }
    virtual bool UpdateLabel();
    virtual int32_t GetScanlines(std::vector<CScanline>& out) {
        (void)out;
        return 0;
    }
    // Where a label with this text goes: above the object's top-left corner.
    virtual RECT& GetLabelRect(RECT& out, const char* text, bool keepInside);
    virtual int RestoreDC(HDC dc);
    virtual void PrepareDC(HDC dc);
    virtual bool HasLabel() const { return label_ != nullptr; }
    virtual bool IsLabel() const { return ownerObject_ != nullptr; }
    virtual CDrawObj* SetOwnerObject(CDrawObj* object);
    virtual CDrawObj* SetLabel(CDrawObj* label);
    virtual CDrawObj* GetOwnerObject() const { return ownerObject_; }
    virtual CDrawObj* GetLabel() const { return label_; }
    virtual void RemoveLabel() { SetLabel(nullptr); }
    virtual int32_t RefreshLabelText(int32_t kind) {
        (void)kind;
        return 0;
    }
    virtual void SetLinkedLabelId(int32_t id) { linkedLabelId_ = id; }
    virtual int32_t GetLinkedLabelId() const { return linkedLabelId_; }

    // The owner through the object's owner link (null when not added).
    CToolOwner* GetToolOwner() const;
    CPositionHolder* GetPosition();
    // Keeps the object's position part for the look-ups above. Only for a
    // finished object (a cast during construction answers for a part of it).
    void KnowPosition();

    // Link word helpers for the record bodies: label id | probe bit.
    uint32_t MakeLinkWord();
    void TakeLinkWord(uint32_t word);

private:
    int32_t id_ = 0;
    HGDIOBJ savedPen_ = 0;
    HGDIOBJ savedBrush_ = 0;
    int savedBkMode_ = OPAQUE;
    bool bkModeChanged_ = false;
    bool penFromOwner_ = false;
    bool brushFromOwner_ = false;
    int32_t linkedLabelId_ = 0;
    CDrawObj* label_ = nullptr;
    CDrawObj* ownerObject_ = nullptr;
    // Belongs to this object alone: a copy finds its own.
    struct KnownPosition {
        CPositionHolder* part = nullptr;
        bool known = false;
        KnownPosition() = default;
        KnownPosition(const KnownPosition&) {}
        KnownPosition& operator=(const KnownPosition&) { return *this; }
    } position_;
};
