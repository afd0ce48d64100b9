// An enhanced-metafile picture played into the object's rectangle; the
// picture's stock black pen and white brush become the object's pen and brush.
#pragma once

#include <string>

#include "kivra/KIVRALibConstants.h"
#include "kivra/overlay/CDrawObj.h"
#include "kivra/overlay/CHandleHolder.h"
#include "kivra/overlay/ObjectOf.h"
#include "platform/win32/gdi_owner.h"

class CDrawEnhMetafile : public CDrawObj, public ObjectOf, public virtual CHandleHolder {
public:
    static CDrawObj* Create();

    CDrawEnhMetafile();
    // A built-in picture ("circle_fill") or a file beside the library.
    CDrawEnhMetafile(const char16_t* name, const RECT& r);
    // A copy of the picture (null gives none).
    CDrawEnhMetafile(HENHMETAFILE picture, const RECT& r);
    ~CDrawEnhMetafile() override;
    CDrawEnhMetafile(const CDrawEnhMetafile&) = delete;
    CDrawEnhMetafile& operator=(const CDrawEnhMetafile&) = delete;

    int32_t GetType() override { return plkToolEnhMetafile; }
    PHCreator GetCreator() override { return &Create; }
    // 54 + the name (kind 1) or the picture's bytes (kind 0).
    int32_t GetStreamSize() override;
    PHInStream& Read(PHInStream& in, int32_t& remaining) override;
    PHOutStream& Write(PHOutStream& out) override;
    void Draw(HDC dc) override;

    void SetRect(const RECT& r) override;
    void GetBounds(RECT& out) const override;
    void MoveHandle(int handle, int x, int y) override;
    // The pen width as the picture's scale magnifies it.
    int GetPenWidth() const override;

    // Looks for the resource, then for name + ".emf" in the library's folder.
    // A name that would leave that folder loads nothing.
    void LoadByName(const std::u16string& name);
    void UpdateNaturalSize();
    // A point or a flat rectangle takes the picture's proportions (and keeps them).
    void FitEmptyRect();

    HENHMETAFILE GetPicture() const { return picture_.Get(); }
    bool GetKeepAspect() const { return keepAspect_; }
    void SetKeepAspect(bool on) { keepAspect_ = on; }
    SIZE GetNaturalSize() const { return SIZE{naturalW_, naturalH_}; }
    const std::u16string& GetName() const { return name_; }

    // The enumeration callback: stock pen and brush become the noted ones.
    static int PlayRecord(HDC dc, HANDLETABLE* table, const ENHMETARECORD* record, int handles, LPARAM state);

private:
    void DeletePicture();
    std::string PayloadName() const;

    OwnedEnhMetaFile picture_;
    bool keepAspect_ = false;
    int32_t naturalW_ = 1;
    int32_t naturalH_ = 1;
    std::u16string name_;
};
