// The standard picture object.
#include "platform/com/olepicture.h"

#include <atomic>
#include <new>

#include "platform/com/oleauto.h"
#include "platform/com/unknown_impl.h"
#include "platform/win32/wingdi.h"
#include "platform/win32/winuser.h"

namespace {

// Pixels to HIMETRIC (0.01 mm) at the screen's 96 dpi.
LONG Himetric(LONG pixels) { return LONG((int64_t(pixels) * 2540 + 48) / 96); }

// Wraps one picture handle behind IPicture and IPictureDisp. Behaviour branches on picType, which
// is stored unsigned; the casts to SHORT bring back the negative value of an uninitialised
// picture. Sizes are reported in HIMETRIC whatever the handle's own unit.
class StdPicture final : public orvo::com::RefCounted<StdPicture, 0, IPicture, IPictureDisp> {
public:
    // Copies the description but not the object behind the handle. Without ownership, the caller
    // must keep the handle valid as long as the picture exists.
    StdPicture(const PICTDESC& d, bool own) : desc_(d), own_(own) {}
    ~StdPicture() {
        if (!own_) return;
        switch (SHORT(desc_.picType)) {
        case PICTYPE_BITMAP: DeleteObject(desc_.bmp.hbitmap); break;
        case PICTYPE_ENHMETAFILE: DeleteEnhMetaFile(desc_.emf.hemf); break;
        default: break;  // metafile and icon handles are not ours to free here
        }
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        // Both bases carry their own IUnknown. COM identity needs the same pointer for each
        // IUnknown query, so that one goes through IPicture, and IDispatch through IPictureDisp.
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPicture)) *object = static_cast<IPicture*>(this);
        else if (IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, IID_IPictureDisp))
            *object = static_cast<IPictureDisp*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE get_Handle(OLE_HANDLE* h) override {
        if (!h) return E_POINTER;
        *h = SHORT(desc_.picType) <= PICTYPE_NONE ? 0 : desc_.bmp.hbitmap;  // the first handle of every form
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_hPal(OLE_HANDLE* h) override {
        if (!h) return E_POINTER;
        *h = SHORT(desc_.picType) == PICTYPE_BITMAP ? desc_.bmp.hpal : 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Type(SHORT* t) override {
        if (!t) return E_POINTER;
        *t = SHORT(desc_.picType);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Width(OLE_XSIZE_HIMETRIC* w) override {
        if (!w) return E_POINTER;
        // An unreadable or empty picture gives 0 with S_OK, so callers must check the value and
        // not just the result code.
        SIZEL s = Size();
        *w = s.cx;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Height(OLE_YSIZE_HIMETRIC* h) override {
        if (!h) return E_POINTER;
        SIZEL s = Size();
        *h = s.cy;
        return S_OK;
    }
    // Source rectangle in HIMETRIC; a negative height (the usual 0, h, w, -h)
    // counts from the bottom as GDI's HIMETRIC space does.
    HRESULT STDMETHODCALLTYPE Render(HDC dc, LONG x, LONG y, LONG cx, LONG cy, OLE_XPOS_HIMETRIC xSrc,
                                     OLE_YPOS_HIMETRIC ySrc, OLE_XSIZE_HIMETRIC cxSrc, OLE_YSIZE_HIMETRIC cySrc,
                                     LPCRECT) override {
        if (!dc) return E_INVALIDARG;
        switch (SHORT(desc_.picType)) {
        case PICTYPE_BITMAP: {
            BITMAP bm{};
            if (!GetObjectW(desc_.bmp.hbitmap, sizeof bm, &bm)) return E_FAIL;
            SIZEL s = Size();
            // Also guards the divisions by s.cx and s.cy below.
            if (s.cx == 0 || s.cy == 0) return E_FAIL;
            // Scales HIMETRIC to bitmap pixels, multiplying in 64 bits to avoid overflow.
            auto px = [&](LONG v, LONG total, LONG pixels) { return LONG(int64_t(v) * pixels / total); };
            LONG sx = px(xSrc, s.cx, bm.bmWidth), sw = px(cxSrc, s.cx, bm.bmWidth);
            // HIMETRIC y grows upward and bitmap rows grow downward, hence the flip. A 96 by 48
            // bitmap measures 2540 by 1270; the usual ySrc 1270 and cySrc -1270 give sy 0 and sh
            // 48. The lower half, 635 and -635, gives sy 24 and sh 24.
            LONG sy = px(s.cy - ySrc, s.cy, bm.bmHeight), sh = px(-cySrc, s.cy, bm.bmHeight);
            HDC mem = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(mem, desc_.bmp.hbitmap);
            BOOL ok = StretchBlt(dc, x, y, cx, cy, mem, sx, sy, sw, sh, SRCCOPY);
            // The bitmap must leave the memory context before that is deleted, because a bitmap
            // can be selected into only one context at a time and cannot be deleted while
            // selected.
            SelectObject(mem, old);
            DeleteDC(mem);
            return ok ? S_OK : E_FAIL;
        }
        case PICTYPE_ENHMETAFILE: {
            // The whole metafile is fitted to the destination rectangle; the source rectangle
            // plays no part in this case.
            RECT r{x, y, x + cx, y + cy};
            return PlayEnhMetaFile(dc, desc_.emf.hemf, &r) ? S_OK : E_FAIL;
        }
        // Metafiles and icons end up here too, although Size reports dimensions for them.
        default: return E_NOTIMPL;
        }
    }
    HRESULT STDMETHODCALLTYPE set_hPal(OLE_HANDLE h) override {
        if (SHORT(desc_.picType) != PICTYPE_BITMAP) return E_FAIL;
        // Only records the handle for get_hPal; Render does not select a palette.
        desc_.bmp.hpal = HPALETTE(h);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_CurDC(HDC* dc) override {
        if (!dc) return E_POINTER;
        *dc = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SelectPicture(HDC, HDC* dcOut, OLE_HANDLE* bitmapOut) override {
        if (dcOut) *dcOut = 0;
        if (bitmapOut) *bitmapOut = 0;
        return S_OK;  // rendering selects nothing into the caller's context
    }
    HRESULT STDMETHODCALLTYPE get_KeepOriginalFormat(BOOL* keep) override {
        if (!keep) return E_POINTER;
        *keep = FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_KeepOriginalFormat(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PictureChanged() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SaveAsFile(IStream*, BOOL, LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Attributes(DWORD* a) override {
        if (!a) return E_POINTER;
        *a = SHORT(desc_.picType) == PICTYPE_ENHMETAFILE || SHORT(desc_.picType) == PICTYPE_METAFILE ? 1 : 0;
        return S_OK;
    }

    // IPictureDisp: the properties by their standard ids.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* c) override {
        if (!c) return E_POINTER;
        *c = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        // Names are not resolved, so scripts and other late-bound callers must use the numeric ids
        // that Invoke handles.
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                                     UINT*) override {
        // Only reading properties is supported. The flags are a bit mask, so a call that combines
        // method and property-get passes.
        if (!(flags & DISPATCH_PROPERTYGET) || !result) return DISP_E_MEMBERNOTFOUND;
        // Initialises without freeing, so the caller must not pass a variant that still owns
        // something.
        VariantInit(result);
        // The type for most of the cases; the picture type switches to VT_I2, and an unknown id
        // resets it to VT_EMPTY so no stale number is read.
        result->vt = VT_I4;
        switch (id) {
        case 0: {
            OLE_HANDLE h = 0;
            get_Handle(&h);
            result->lVal = LONG(h);
            return S_OK;
        }
        case 2: {
            OLE_HANDLE h = 0;
            get_hPal(&h);
            result->lVal = LONG(h);
            return S_OK;
        }
        case 3:
            result->vt = VT_I2;
            result->iVal = SHORT(desc_.picType);
            return S_OK;
        case 4: get_Width(&result->lVal); return S_OK;
        case 5: get_Height(&result->lVal); return S_OK;
        default: result->vt = VT_EMPTY; return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    // Worked out from the handle on each call and not cached. Returns 0 by 0 when the handle
    // cannot be read or the kind has no size, which Render treats as failure for bitmaps.
    SIZEL Size() const {
        switch (SHORT(desc_.picType)) {
        case PICTYPE_BITMAP: {
            BITMAP bm{};
            if (!GetObjectW(desc_.bmp.hbitmap, sizeof bm, &bm)) return SIZEL{0, 0};
            return SIZEL{Himetric(bm.bmWidth), Himetric(bm.bmHeight)};
        }
        // The extents in the description are already HIMETRIC and need no conversion.
        case PICTYPE_METAFILE: return SIZEL{desc_.wmf.xExt, desc_.wmf.yExt};
        case PICTYPE_ENHMETAFILE: {
            ENHMETAHEADER h{};
            if (!GetEnhMetaFileHeader(desc_.emf.hemf, sizeof h, &h)) return SIZEL{0, 0};
            // rclFrame is in units of 0.01 mm, which is HIMETRIC, so the differences are used as
            // they are.
            return SIZEL{h.rclFrame.right - h.rclFrame.left, h.rclFrame.bottom - h.rclFrame.top};
        }
        // Icons are taken as 32 by 32 pixels without asking the handle; 32 pixels become (81280 +
        // 48) / 96 = 847.
        case PICTYPE_ICON: return SIZEL{Himetric(32), Himetric(32)};
        default: return SIZEL{0, 0};
        }
    }

    PICTDESC desc_;
    bool own_;
};

}  // namespace

HRESULT OleCreatePictureIndirect(const PICTDESC* desc, REFIID riid, BOOL own, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    PICTDESC d{};
    d.cbSizeofstruct = sizeof(PICTDESC);
    // Without a description the result is a valid but uninitialised picture: its type is negative,
    // its handle 0 and its size 0 by 0.
    d.picType = UINT(PICTYPE_UNINITIALIZED);
    if (desc) {
        // The size field must match exactly, so callers have to set it before the call. On this
        // failure no picture exists and the handle stays with the caller.
        if (desc->cbSizeofstruct != sizeof(PICTDESC)) return E_INVALIDARG;
        d = *desc;
    }
    return orvo::com::CreateQueried<StdPicture>(riid, object, d, own != 0);
}
