// LoadPicture: a bitmap picture becomes the image (a copy; the picture keeps
// its bitmap), a metafile picture is kept and drawn over later images, other
// kinds fail with their texts.
#include "kivra/image/CDrawImage.h"
#include "platform/com/olepicture.h"
#include "imagectrl_support.h"

using namespace imagectrl_test;

namespace {

// The handle goes in through the bitmap member whatever the type, because the handles of all kinds
// share the first field of the union. TRUE makes the picture the owner, so the caller must not
// delete the handle itself.
IPicture* MakePicture(UINT type, uint32_t handle) {
    PICTDESC d{};
    d.cbSizeofstruct = sizeof(PICTDESC);
    d.picType = type;
    d.bmp.hbitmap = handle;
    IPicture* p = nullptr;
    EXPECT_EQ(OleCreatePictureIndirect(&d, IID_IPicture, TRUE, reinterpret_cast<void**>(&p)), S_OK);
    return p;
}

// The variant borrows the pointer without adding a reference. It must not be cleared, and the
// picture has to outlive the call it is passed to.
VARIANT PictureArg(IPicture* p) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_UNKNOWN;
    v.punkVal = p;
    return v;
}

}  // namespace

TEST(ImageCtrlPicture, BitmapPictureBecomesACopyOfTheImage) {
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 10, 8, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(0, &bi, DIB_RGB_COLORS, &bits, 0, 0);
    ASSERT_NE(bmp, HBITMAP(0));
    IPicture* pic = MakePicture(UINT(PICTYPE_BITMAP), bmp);
    Control c;
    EXPECT_EQ(c.Method(u"LoadPicture", {PictureArg(pic)}), S_OK) << c.lastError;
    EXPECT_EQ(c.Get(u"ImageWidth"), 10);
    EXPECT_EQ(c.Get(u"ImageHeight"), 8);
    EXPECT_EQ(c.Get(u"ImageBitCount"), 24);
    BITMAP bm{};
    // GetObject returns 0 for a handle that is no longer valid, so a nonzero result shows that
    // loading did not delete the bitmap.
    EXPECT_NE(GetObjectW(bmp, sizeof bm, &bm), 0);  // the picture's bitmap is still its own
    EXPECT_NE(HBITMAP(c.Object()->image->GetHandle()), bmp);
    pic->Release();
    // Called on the object directly, past IDispatch, so the plain HRESULT is visible instead of
    // DISP_E_EXCEPTION.
    EXPECT_EQ(c.Object()->LoadPicture(nullptr), E_POINTER);
}

TEST(ImageCtrlPicture, OtherKindsFailWithTheirTexts) {
    const std::pair<UINT, const char*> cases[] = {
        {UINT(PICTYPE_UNINITIALIZED), "No image in object"},
        {UINT(PICTYPE_NONE), "No image in object"},
        {UINT(PICTYPE_ICON), "Wrong type"},
        {UINT(PICTYPE_BITMAP), "Wrong bitmap type"},  // a handle that is no bitmap
    };
    for (const auto& [type, text] : cases) {
        IPicture* pic = MakePicture(type, 0x7FFF0001);
        Control c;
        EXPECT_EQ(c.Method(u"LoadPicture", {PictureArg(pic)}), DISP_E_EXCEPTION) << type;
        EXPECT_EQ(c.lastError, text) << type;
        pic->Release();
    }
}

TEST(ImageCtrlPicture, MetafilePictureStaysOverLaterImages) {
    HDC rec = CreateEnhMetaFileW(0, nullptr, nullptr, nullptr);
    ASSERT_NE(rec, HDC(0));
    Rectangle(rec, 0, 0, 50, 50);
    HENHMETAFILE emf = CloseEnhMetaFile(rec);
    ASSERT_NE(emf, HENHMETAFILE(0));
    IPicture* pic = MakePicture(UINT(PICTYPE_ENHMETAFILE), emf);
    Control c(64, 64);
    ASSERT_EQ(c.Method(u"NewImage", {Var(16), Var(16), Var(24)}), S_OK);
    EXPECT_EQ(c.Method(u"LoadPicture", {PictureArg(pic)}), S_OK) << c.lastError;
    EXPECT_EQ(c.Get(u"ImageWidth"), 16);  // the image is untouched
    // The control must keep this very picture object, not a copy, and a later NewImage must not
    // drop it.
    EXPECT_EQ(c.Object()->picture.Get(), pic);
    ASSERT_EQ(c.Method(u"NewImage", {Var(20), Var(20), Var(8)}), S_OK);
    EXPECT_EQ(c.Object()->picture.Get(), pic);
    // Drops the events of the calls above, so that a paint event found below comes from the
    // painting that follows.
    c.sink.events.clear();
    UpdateWindow(c.hwnd);
    // Sent directly, so the paint handler runs even if UpdateWindow found nothing to update.
    SendMessageW(c.hwnd, WM_PAINT, 0, 0);
    EXPECT_FALSE(c.sink.Of(kPaint).empty());  // painting with the picture runs through
    pic->Release();
}
