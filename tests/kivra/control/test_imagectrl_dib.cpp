// DIB and picture exchange through IDispatch: the frame-cache round trip
// without a copy, who owns what afterwards, tokens that carry their kind and
// size and die with the image, CompareTo's reasons, and refused handles that
// leave the shown image as it was.
#include <cstring>
#include <functional>
#include <vector>

#include "imagectrl_display_support.h"
#include "imagectrl_exchange_support.h"

using namespace exchange_test;

namespace {

// Drives an image control by member name and checks how pixels leave and enter it as bitmap
// handles, packed DIB blocks, a picture or pointer tokens. The helpers build the by-reference
// arguments that DetachImage and CompareTo write to, and return the results as plain structs. Most
// tests load the CT sample, note a handle or token, move the pixels out or offer others, then
// query the control to see who owns what. The order matters: values needed for comparison are read
// before the call that invalidates them. A refused call is judged by lastError or lastScode as
// well as by the image still shown.
const std::string kCt = kPydicom + "CT_small.dcm";

// The outputs stay 0 if DetachImage fails or writes nothing, so a test can tell a missing handle
// or token from a real one.
struct Detached {
    HRESULT hr;
    LONG bitmap, attributes;
};

// Calls DetachImage with three by-reference outputs and one flag. The info output is received,
// because the member takes it, but is not passed on. With leaveAttributes true the callers expect
// attributes to stay 0; with false they expect a token for the list.
Detached Detach(Control& c, bool leaveAttributes) {
    LONG bitmap = 0, attributes = 0;
    VARIANT info;
    VariantInit(&info);
    VARIANT a[4];
    for (VARIANT& v : a) VariantInit(&v);
    a[0].vt = VT_BYREF | VT_I4, a[0].plVal = &bitmap;
    a[1].vt = VT_BYREF | VT_VARIANT, a[1].pvarVal = &info;
    a[2].vt = VT_BYREF | VT_I4, a[2].plVal = &attributes;
    a[3] = VarB(leaveAttributes ? VARIANT_TRUE : VARIANT_FALSE);
    const HRESULT hr = c.Method(u"DetachImage", {a[0], a[1], a[2], a[3]});
    return {hr, bitmap, attributes};
}

// Passes the second argument as VT_ERROR with DISP_E_PARAMNOTFOUND, the Automation convention for
// an optional argument left out. Callers that care about the precise refusal read lastScode
// afterwards instead of the returned HRESULT.
HRESULT Attach(Control& c, LONG bitmap, bool newInfo, LONG attributes) {
    VARIANT missing;
    VariantInit(&missing);
    missing.vt = VT_ERROR;
    missing.scode = DISP_E_PARAMNOTFOUND;
    return c.Method(u"AttachImage",
                    {Var(bitmap), missing, VarB(newInfo ? VARIANT_TRUE : VARIANT_FALSE), Var(attributes)});
}

// A caller's own DIB, with tokens of the right kinds for CompareTo.
struct CallerDib {
    std::vector<BYTE> block;  // packed: info then bits
    uint32_t info = 0, bits = 0;
    DWORD infoSize = 0;
    // Copies the packed block, so the HGLOBAL stays with the test, which must still free it.
    // infoBytes is the offset at which the pixel bits start; a wrong value would shift both the
    // bits token and every pixel address computed from it.
    explicit CallerDib(HGLOBAL packed, DWORD infoBytes) : infoSize(infoBytes) {
        const BYTE* p = static_cast<const BYTE*>(GlobalLock(packed));
        block.assign(p, p + GlobalSize(packed));
        GlobalUnlock(packed);
        Register();
    }
    // Each token records the number of bytes reachable from its address: the whole block for the
    // info, the remainder after infoSize for the bits. The tokens point into the vector's storage,
    // so block must not be resized while they are registered.
    void Register() {
        info = orvo::RegisterPointer(block.data(), orvo::PointerKind::BitmapInfo, block.size());
        bits = orvo::RegisterPointer(block.data() + infoSize, orvo::PointerKind::Bits, block.size() - infoSize);
    }
    // Runs before the vector is destroyed, so no token outlives the memory it points to.
    ~CallerDib() {
        orvo::RevokePointer(info);
        orvo::RevokePointer(bits);
    }
    // A live view of the start of block: changes made through it are what the next CompareTo sees
    // through the info token.
    BITMAPINFOHEADER& header() { return *reinterpret_cast<BITMAPINFOHEADER*>(block.data()); }
};

struct Compared {
    HRESULT hr;
    bool equal;
    LONG reason, x, y;
};

// The outputs start at -1, which tells a value CompareTo never wrote from a genuine 0. equal needs
// a VT_BOOL result holding VARIANT_TRUE, so a failed call that leaves the result empty counts as
// not equal.
Compared Compare(Control& c, LONG info, LONG bits) {
    LONG reason = -1, x = -1, y = -1;
    VARIANT a[3];
    for (VARIANT& v : a) VariantInit(&v);
    a[0].vt = VT_BYREF | VT_I4, a[0].plVal = &reason;
    a[1].vt = VT_BYREF | VT_I4, a[1].plVal = &x;
    a[2].vt = VT_BYREF | VT_I4, a[2].plVal = &y;
    VARIANT r;
    VariantInit(&r);
    HRESULT hr = c.Call(u"CompareTo", DISPATCH_METHOD, {Var(info), Var(bits), a[0], a[1], a[2]}, &r);
    return {hr, r.vt == VT_BOOL && r.boolVal == VARIANT_TRUE, reason, x, y};
}

}  // namespace

// The frame cache: pixels out and back in without a copy, with the window kept.
TEST(ImageCtrlDib, DetachAttachRoundTripWithoutCopy) {
    // GTEST_SKIP returns from the test, so nothing below runs without the sample file.
    if (!std::filesystem::exists(kCt)) GTEST_SKIP() << "pydicom files missing";
    Control c(200, 200);
    ASSERT_EQ(c.Load(kCt), S_OK);
    // Sets a window that can be recognised after the round trip. It survives because the later
    // Attach passes newInfo as false.
    ASSERT_EQ(c.Method(u"SetWindowWidthCenter", {VarF(333.0f), VarF(44.0f)}), S_OK);
    const LONG shown = LONG(c.Get(u"ImageHandle"));
    // Taken before the detach, since the test needs the old token to show that it no longer
    // resolves.
    const LONG oldInfo = LONG(c.Get(u"ImageBitmapInfo"));
    ASSERT_NE(oldInfo, 0);

    Detached d = Detach(c, true);
    ASSERT_EQ(d.hr, S_OK);
    EXPECT_EQ(d.bitmap, shown);
    EXPECT_EQ(d.attributes, 0);
    // The control holds nothing that reaches the handed-out bitmap.
    EXPECT_EQ(c.Get(u"IsImage"), 0);
    EXPECT_EQ(c.Get(u"ImageHandle"), 0);
    EXPECT_EQ(Num(c, u"GetDib", {}), 0);
    EXPECT_EQ(c.Object()->cachedBitmap.Get(), HBITMAP(0));
    EXPECT_EQ(orvo::ResolvePointer(uint32_t(oldInfo)), nullptr) << "token of the old pixels revoked";
    c.Object()->Invalidate(true);  // painting without pixels neither crashes nor touches the bitmap
    BITMAP bm{};
    // GetObject returns 0 for a dead handle, so a non-zero result proves the bitmap outlived its
    // removal. The width it fills in is compared with ImageWidth at the end.
    ASSERT_NE(GetObject(HBITMAP(uint32_t(d.bitmap)), sizeof bm, &bm), 0) << "the caller owns a live bitmap";

    ASSERT_EQ(Attach(c, d.bitmap, false, 0), S_OK) << c.lastError;
    EXPECT_EQ(c.Get(u"ImageHandle"), shown) << "attached as it is, not copied";
    EXPECT_EQ(c.Get(u"WindowWidth"), 333.0);
    EXPECT_EQ(c.Get(u"WindowCenter"), 44.0);
    EXPECT_EQ(c.Get(u"ImageWidth"), bm.bmWidth);
}

TEST(ImageCtrlDib, AttributeListTravelsWithTheBitmapOnce) {
    if (!std::filesystem::exists(kCt)) GTEST_SKIP() << "pydicom files missing";
    Control c;
    ASSERT_EQ(c.Load(kCt), S_OK);
    // Tag 0008,0060 is the DICOM Modality. It is read now because the control loses the list with
    // the detach below.
    const std::string modality = GetText(c, u"AttributeText", {Var(0x00080060)});
    Detached d = Detach(c, false);
    ASSERT_EQ(d.hr, S_OK);
    ASSERT_NE(d.attributes, 0);
    VARIANT v = Result(c, u"GetAttributeValue", DISPATCH_METHOD, {Var(0x00080060), Var(0)});
    EXPECT_EQ(v.vt, VT_EMPTY);

    // A sequence item token or a bits token is not a data set the image may own.
    Control other;
    ASSERT_EQ(other.Load(kCt), S_OK);
    // A Bits token is live but of the wrong kind. The refusal must not consume the bitmap, because
    // the same handle is attached successfully a few lines on.
    Attach(c, d.bitmap, true, LONG(other.Get(u"ImageBits")));
    EXPECT_EQ(c.lastScode, E_INVALIDARG);
    EXPECT_EQ(c.Get(u"IsImage"), 0);

    ASSERT_EQ(Attach(c, d.bitmap, true, d.attributes), S_OK) << c.lastError;
    EXPECT_EQ(GetText(c, u"AttributeText", {Var(0x00080060)}), modality);
    // The list is the image's now: its token is gone.
    Detached again = Detach(c, true);
    // d.attributes was used up by the successful attach, so offering it again fails, while the
    // following attach with 0 shows that again.bitmap is still usable.
    Attach(c, again.bitmap, true, d.attributes);
    EXPECT_EQ(c.lastScode, E_INVALIDARG);
    EXPECT_EQ(Attach(c, again.bitmap, true, 0), S_OK);
}

TEST(ImageCtrlDib, RefusedHandlesKeepTheShownImage) {
    if (!std::filesystem::exists(kCt)) GTEST_SKIP() << "pydicom files missing";
    Control c;
    // No image: hBitmap 0 leaves an empty image object.
    EXPECT_EQ(Attach(c, 0, true, 0), DISP_E_EXCEPTION);
    EXPECT_EQ(c.lastError, "Invalid image data");
    ASSERT_EQ(c.Load(kCt), S_OK);
    const LONG shown = LONG(c.Get(u"ImageHandle"));
    // Deleted straight away, leaving a handle value that no longer names a bitmap.
    HBITMAP stale = GraySection(4, 4, 0);
    DeleteObject(stale);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 8);  // a global block, not a bitmap
    HBITMAP ddb = CreateBitmap(8, 8, 1, 32, nullptr);
    // Four ways to be wrong: a deleted bitmap, a memory block, the bitmap this control already
    // shows, and a made-up number.
    for (LONG h : {LONG(uint32_t(stale)), LONG(uint32_t(block)), shown, LONG(0x12345)}) {
        EXPECT_EQ(Attach(c, h, true, 0), DISP_E_EXCEPTION) << h;
        EXPECT_EQ(c.lastError, "Invalid image data");
        EXPECT_EQ(c.Get(u"ImageHandle"), shown);
    }
    // LoadDib of something that is not a whole packed DIB changes nothing.
    for (LONG h : {LONG(uint32_t(block)), LONG(uint32_t(ddb)), LONG(0x7777)}) {
        // The second argument asks for the block to be deleted. It is true here on purpose, so the
        // size check after the loop proves that a refusal leaves the block alone.
        c.Method(u"LoadDib", {Var(h), VarB(VARIANT_TRUE), VarB(0)});
        EXPECT_EQ(c.lastScode, E_INVALIDARG) << h;
        EXPECT_EQ(c.Get(u"ImageHandle"), shown);
    }
    EXPECT_EQ(GlobalSize(block), 8u) << "a refused block is not freed";
    // RenderFrom takes DIB sections only.
    EXPECT_EQ(c.Method(u"RenderFrom", {Var(LONG(uint32_t(ddb))), Var(0), Var(0), Var(8), Var(8), Var(0), Var(0), Var(8),
                                       Var(8), VarB(VARIANT_TRUE)}),
              DISP_E_EXCEPTION);
    EXPECT_EQ(c.lastError, "Invalid bitmap handle");
    GlobalFree(block);
    DeleteObject(ddb);
}

TEST(ImageCtrlDib, LoadDibCopiesAndKeepsOrDropsTheAttributes) {
    if (!std::filesystem::exists(kCt)) GTEST_SKIP() << "pydicom files missing";
    Control c;
    ASSERT_EQ(c.Load(kCt), S_OK);
    const LONG dib = LONG(Num(c, u"GetDib", {}));
    ASSERT_NE(dib, 0);
    // KeepAttribute true: the pixels change, the data set stays; the caller keeps its block.
    ASSERT_EQ(c.Method(u"LoadDib", {Var(dib), VarB(0), VarB(VARIANT_TRUE)}), S_OK);
    // GlobalSize gives 0 for a freed handle, so non-zero means the block survived the load.
    EXPECT_NE(GlobalSize(HGLOBAL(uint32_t(dib))), 0u);
    EXPECT_EQ(GetText(c, u"AttributeText", {Var(0x00080060)}), "CT");
    EXPECT_EQ(c.Get(u"ImageWidth"), 128);
    // KeepAttribute false: the data set is gone; ShouldDelete frees the block.
    ASSERT_EQ(c.Method(u"LoadDib", {Var(dib), VarB(VARIANT_TRUE), VarB(0)}), S_OK);
    EXPECT_EQ(GetText(c, u"AttributeText", {Var(0x00080060)}), "<null>");
    EXPECT_EQ(GlobalSize(HGLOBAL(uint32_t(dib))), 0u);
    EXPECT_EQ(c.Get(u"ImageBitCount"), 16);
}

TEST(ImageCtrlDib, CopiesBelongToTheCaller) {
    Control c;
    EXPECT_EQ(Num(c, u"GetDib", {}), 0);
    IPicture* pic = nullptr;
    VARIANT r = Result(c, u"GetPicture", DISPATCH_METHOD, {});
    EXPECT_EQ(c.lastError, "No image");
    ASSERT_EQ(c.Method(u"NewImage", {Var(20), Var(10), Var(24)}), S_OK);
    const LONG shown = LONG(c.Get(u"ImageHandle"));

    LONG copy = 0;
    VARIANT a[2];
    VariantInit(&a[0]);
    VariantInit(&a[1]);
    a[0].vt = VT_BYREF | VT_I4, a[0].plVal = &copy;
    VARIANT info;
    VariantInit(&info);
    a[1].vt = VT_BYREF | VT_VARIANT, a[1].pvarVal = &info;
    ASSERT_EQ(c.Method(u"Duplicate", {a[0], a[1]}), S_OK);
    EXPECT_NE(copy, 0);
    EXPECT_NE(copy, shown);
    // Deleting succeeds only for a live handle, and here it is the test's duty to do it.
    EXPECT_TRUE(DeleteObject(HBITMAP(uint32_t(copy))));

    r = Result(c, u"GetPicture", DISPATCH_METHOD, {});
    // Either type will do: punkVal and pdispVal share the same slot and IDispatch derives from
    // IUnknown, so the QueryInterface below works for both.
    ASSERT_TRUE(r.vt == VT_UNKNOWN || r.vt == VT_DISPATCH) << r.vt;
    ASSERT_EQ(r.punkVal->QueryInterface(IID_IPicture, reinterpret_cast<void**>(&pic)), S_OK);
    SHORT type = 0;
    pic->get_Type(&type);
    OLE_HANDLE handle = 0;
    pic->get_Handle(&handle);
    EXPECT_EQ(type, PICTYPE_BITMAP);
    EXPECT_NE(LONG(handle), shown);
    // Drops the reference from QueryInterface; VariantClear then drops the one held by the result.
    // Both are needed to let go of the picture.
    pic->Release();
    VariantClear(&r);

    const LONG preview = LONG(Num(c, u"GetPreviewDib", {Var(0)}));
    // A BITMAPINFOHEADER alone takes 40 bytes, so the block must hold something beyond the header.
    EXPECT_GT(GlobalSize(HGLOBAL(uint32_t(preview))), 40u);
    GlobalFree(HGLOBAL(uint32_t(preview)));
}

TEST(ImageCtrlDib, CompareToReasonsAndTokenChecks) {
    if (!std::filesystem::exists(kCt)) GTEST_SKIP() << "pydicom files missing";
    Control c;
    EXPECT_EQ(c.Method(u"CompareTo", {Var(1), Var(1)}), DISP_E_EXCEPTION);  // no image yet
    ASSERT_EQ(c.Load(kCt), S_OK);
    const LONG info = LONG(c.Get(u"ImageBitmapInfo")), bits = LONG(c.Get(u"ImageBits"));
    EXPECT_EQ(c.Get(u"ImageInfoSize"), orvo::PointerBlockSize(uint32_t(info)));
    EXPECT_EQ(c.Get(u"ImageBitsSize"), orvo::PointerBlockSize(uint32_t(bits)));
    Compared self = Compare(c, info, bits);
    EXPECT_EQ(self.hr, S_OK);
    EXPECT_TRUE(self.equal);
    EXPECT_EQ(self.reason, 0);

    HGLOBAL packed = HGLOBAL(uint32_t(LONG(Num(c, u"GetDib", {}))));
    // Used as the offset of the bits in the packed block, which relies on GetDib writing an info
    // part of the same size as the image's own.
    const DWORD infoSize = DWORD(c.Get(u"ImageInfoSize"));
    {
        CallerDib other(packed, infoSize);
        // DIB rows are padded to 4 bytes. For a width of 128 at 16 bits: (2048 + 31) / 32 = 64,
        // times 4 gives 256 bytes per row.
        const LONG stride = ((other.header().biWidth * 16 + 31) / 32) * 4;
        // Flips the lowest bit of pixel 5 in stored row 7, the smallest difference possible. With
        // 256-byte rows that row starts 1792 bytes into the bits.
        reinterpret_cast<uint16_t*>(other.block.data() + infoSize + 7 * stride)[5] ^= 1;
        Compared d = Compare(c, LONG(other.info), LONG(other.bits));
        EXPECT_FALSE(d.equal);
        EXPECT_EQ(d.reason, 6);
        EXPECT_EQ(d.x, 5);
        // Stored row 7 is counted from the bottom while y is counted from the top; a height of 128
        // would give 120.
        EXPECT_EQ(d.y, other.header().biHeight - 1 - 7);  // rows are stored bottom-up
        struct Case {
            void (*change)(BITMAPINFOHEADER&);
            LONG reason;
        };
        // Each change makes the header describe fewer pixel bytes than the block holds, so
        // CompareTo succeeds and reports a reason. A header describing more is refused, as tested
        // below.
        const Case cases[] = {{[](BITMAPINFOHEADER& h) { h.biBitCount = 8; }, 1},
                              {[](BITMAPINFOHEADER& h) { h.biHeight -= 1; }, 2},
                              {[](BITMAPINFOHEADER& h) { h.biWidth -= 2; }, 3}};
        for (const Case& k : cases) {
            // Restored after each case, so that a change does not carry over and trigger an
            // earlier reason in the next one.
            const BITMAPINFOHEADER saved = other.header();
            k.change(other.header());
            Compared r = Compare(c, LONG(other.info), LONG(other.bits));
            EXPECT_EQ(r.hr, S_OK);
            EXPECT_FALSE(r.equal);
            EXPECT_EQ(r.reason, k.reason);
            EXPECT_EQ(r.x, 0);
            other.header() = saved;
        }
        // Tokens swapped (wrong kinds), and a header that claims more rows than its block holds.
        EXPECT_EQ(Compare(c, LONG(other.bits), LONG(other.info)).hr, DISP_E_EXCEPTION);
        EXPECT_EQ(c.lastError, "Other image data must be valid");
        // Four times the rows need far more bytes than the size recorded with the bits token.
        other.header().biHeight *= 4;
        EXPECT_EQ(Compare(c, LONG(other.info), LONG(other.bits)).hr, DISP_E_EXCEPTION);
        EXPECT_EQ(c.lastError, "Other image data must be valid");
    }
    GlobalFree(packed);

    // After the image changes, the tokens of the old one are refused.
    ASSERT_EQ(c.Method(u"Resample", {Var(64), Var(64), VarB(VARIANT_TRUE), Var(0)}), S_OK);
    // These tokens were valid for the self-comparison at the start; Resample alone makes them
    // stale.
    EXPECT_EQ(Compare(c, info, bits).hr, DISP_E_EXCEPTION);
    EXPECT_EQ(c.lastError, "Other image data must be valid");
}

TEST(ImageCtrlDib, RenderFromDrawsIntoTheImage) {
    Control c;
    EXPECT_EQ(c.Method(u"RenderFrom",
                       {Var(0), Var(0), Var(0), Var(1), Var(1), Var(0), Var(0), Var(1), Var(1), VarB(VARIANT_TRUE)}),
              DISP_E_EXCEPTION);
    EXPECT_EQ(c.lastError, "Unable to render image");
    HBITMAP source = GraySection(16, 16, 3);
    ASSERT_EQ(c.Method(u"LoadDib", {Var(0), VarB(0), VarB(0)}), S_OK);
    ASSERT_EQ(c.Method(u"NewImage", {Var(16), Var(16), Var(8)}), S_OK);
    // Set first so that the 0 read after RenderFrom shows a change rather than a starting value.
    c.Put(u"Dirty", VarB(VARIANT_TRUE));
    ASSERT_EQ(c.Method(u"RenderFrom", {Var(LONG(uint32_t(source))), Var(0), Var(0), Var(16), Var(16), Var(0), Var(0),
                                       Var(16), Var(16), VarB(0)}),
              S_OK)
        << c.lastError;
    EXPECT_EQ(c.Get(u"Dirty"), 0);
    // Now equal to the source, pixel for pixel.
    DIBSECTION ds{};
    // GetObject fills a whole DIBSECTION only for a DIB section; for other bitmaps it returns a
    // smaller size, so this also checks the kind of source.
    ASSERT_EQ(GetObject(source, sizeof ds, &ds), int(sizeof ds));
    // Mirrors the memory layout of an 8-bit BITMAPINFO: the header followed directly by 256 colour
    // entries.
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD c[256];
    } info{};
    info.h = ds.dsBmih;
    // Builds a grey ramp in which entry i has red, green and blue all equal to i.
    for (int i = 0; i < 256; ++i) info.c[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    const uint32_t ti = orvo::RegisterPointer(&info, orvo::PointerKind::BitmapInfo, sizeof info);
    // The section's bits already come with a token, so only the info needed registering.
    Compared r = Compare(c, LONG(ti), LONG(ds.dsBm.bmBits.token));
    EXPECT_EQ(r.hr, S_OK) << c.lastError;
    // Reason 5 is tolerated, but a pixel difference, reported as 6 in the CompareTo test, would
    // still fail here.
    EXPECT_EQ(r.reason == 0 || r.reason == 5, true) << r.reason << " (colour tables may differ)";
    if (r.reason == 0) {
        EXPECT_TRUE(r.equal);
    }
    // info lives on the stack, so its token must go before the function returns.
    orvo::RevokePointer(ti);
    DeleteObject(source);
}

// A bitmap has one owner. The one ImageHandle lends stays its image's, so a
// second control refuses it (it would draw into freed pixels once the first
// clears); one handed out by DetachImage, or a Duplicate, is the caller's to give.
TEST(ImageCtrlDib, AttachRefusesABitmapAnotherImageOwns) {
    if (!std::filesystem::exists(kCt)) GTEST_SKIP() << "pydicom files missing";
    struct Case {
        const char* handle;
        // Gets a bitmap handle out of the first control in the way this case describes; hr is what
        // the second control must answer when offered it.
        std::function<LONG(Control&)> take;
        HRESULT hr;
    };
    const Case cases[] = {
        {"lent by ImageHandle", [](Control& a) { return LONG(a.Get(u"ImageHandle")); }, DISP_E_EXCEPTION},
        {"handed out by DetachImage", [](Control& a) { return Detach(a, true).bitmap; }, S_OK},
        {"a Duplicate",
         [](Control& a) {
             LONG copy = 0;
             VARIANT out[2];
             for (VARIANT& v : out) VariantInit(&v);
             VARIANT info;
             VariantInit(&info);
             out[0].vt = VT_BYREF | VT_I4, out[0].plVal = &copy;
             out[1].vt = VT_BYREF | VT_VARIANT, out[1].pvarVal = &info;
             // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be
             // used in a lambda that returns LONG.
             EXPECT_EQ(a.Method(u"Duplicate", {out[0], out[1]}), S_OK);
             return copy;
         },
         S_OK},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.handle);
        Control a, b(64, 64);
        ASSERT_EQ(a.Load(kCt), S_OK);
        ASSERT_EQ(b.Method(u"NewImage", {Var(16), Var(16), Var(8)}), S_OK);
        // Kept so that a refused attach can be shown to leave this very bitmap in place.
        const LONG before = LONG(b.Get(u"ImageHandle"));
        const LONG h = k.take(a);
        ASSERT_NE(h, 0);
        for (const char16_t* member : {u"AttachImage", u"AttachFrame"}) {
            VARIANT second;
            VariantInit(&second);
            // Index 6 is the first letter after "Attach", so 'I' picks AttachImage, which gets the
            // left-out marker, and 'F' picks AttachFrame, which gets the number 3.
            if (member[6] == u'I') {
                second.vt = VT_ERROR;
                second.scode = DISP_E_PARAMNOTFOUND;
            } else {
                second = Var(3);
            }
            EXPECT_EQ(b.Method(member, {Var(h), second, VarB(VARIANT_TRUE), Var(0)}), k.hr)
                << orvo::Utf8FromUtf16(member) << ": " << b.lastError;
            if (k.hr != S_OK) {
                EXPECT_EQ(b.lastError, "Invalid image data");
                EXPECT_EQ(b.Get(u"ImageHandle"), before) << "the shown image stays";
            } else {
                EXPECT_EQ(b.Get(u"ImageHandle"), h);
                // After AttachImage, b owns h and would have to refuse it as its own, so it is
                // detached first. After AttachFrame it stays in b, to be drawn below.
                if (member[6] == u'I') {
                    Detached d = Detach(b, true);  // give it back for the second member
                    ASSERT_EQ(d.bitmap, h);
                }
            }
        }
        // Clears the first control before the second one draws, so any pixels b still shared with
        // a would now be gone.
        ASSERT_EQ(a.Method(u"Clear", {}), S_OK);
        Shot s(b, 64, 64);  // the second control draws what it owns
        // 128 is the width of the CT sample taken over from a; 16 is the width of b's own image,
        // kept when the handle was refused.
        EXPECT_EQ(b.Get(u"ImageWidth"), k.hr == S_OK ? 128 : 16);
    }
}
