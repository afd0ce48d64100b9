/*
 * Fills hidden controls with the built-in picture strips and makes recoloured, rescaled copies of
 * them for the button faces. Form_Load sets the source strips and copies two of them to their
 * working images. ResizeImage loads the form, takes one scale from the screen's density and sends
 * strip after strip through the single imaging control. The viewer strips are copied afresh from
 * the sources on each call, while the button-face strips are changed in place, so a second pass
 * would work on pictures already recoloured and scaled.
 */
#include "orvoview/core/frmUnvisible.h"

#include "kivra/KIVRALibConstants.h"
#include "orvoview/core/Twips.h"
#include "orvoview/core/mdlResStringsFun.h"
#include "platform/com/comptr.h"
#include "platform/com/ocidl.h"
#include "platform/com/olepicture.h"
#include "platform/com/variant.h"
#include "platform/forms/Screen.h"
#include "platform/forms/TextBox.h"
#include "platform/forms/core/Conversion.h"
#include "platform/forms/core/Strings.h"
#include "platform/win32/winuser.h"
#include "resources/Pictures.h"

namespace orvoview {
namespace {

using namespace orvo::forms;
using orvo::com::Variant;

// A static inside a function is constructed at its first use, so the source can be set from other
// start-up code in any order.
std::function<ViewColors()>& ViewColorsSource() {
    static std::function<ViewColors()> source;
    return source;
}

// A picture built into the program; an empty picture when it is not there.
Picture ResourcePicture(const char* name) {
    const auto bytes = orvo::resources::FindPicture(name);
    return bytes ? Picture::FromBytes(bytes.data, bytes.size) : Picture();
}

// Wraps a picture as an object the imaging control can take through COM. TRUE makes the new
// picture object the owner of the bitmap; until that call succeeds the bitmap belongs to this
// function, which is why the failure path deletes it before raising.
Variant PictureArgument(const Picture& picture) {
    Variant v;
    HBITMAP bitmap = picture.CreateBitmap();
    if (!bitmap) Raise(errInvalidCall, u"frmUnvisible.RecolorStrip", u"the strip has no picture");
    PICTDESC desc{};
    desc.cbSizeofstruct = sizeof desc;
    desc.picType = PICTYPE_BITMAP;
    desc.bmp.hbitmap = bitmap;
    IPictureDisp* disp = nullptr;
    if (FAILED(OleCreatePictureIndirect(&desc, IID_IPictureDisp, TRUE, reinterpret_cast<void**>(&disp))) || !disp) {
        DeleteObject(bitmap);
        Raise(errOutOfMemory, u"frmUnvisible.RecolorStrip");
    }
    v.vt = VT_DISPATCH;
    v.pdispVal = disp;
    return v;
}

// Accepts an object passed either as IDispatch or as IUnknown and asks it for IPicture. Any other
// type, a null pointer or a failed call gives an empty picture, not an error.
Picture PictureResult(const VARIANT& v) {
    IUnknown* unknown = v.vt == VT_DISPATCH ? v.pdispVal : v.vt == VT_UNKNOWN ? v.punkVal : nullptr;
    orvo::com::ComPtr<IPicture> picture;
    if (!unknown || FAILED(unknown->QueryInterface(IID_IPicture, picture.PutVoid())) || !picture) return {};
    OLE_HANDLE handle = 0;
    if (FAILED(picture->get_Handle(&handle))) return {};
    return Picture::FromBitmap(HBITMAP(handle));
}

// The control names repeat those given to the Ctl members in the header, so a rename has to be
// made in both places.
FormDesign UnvisibleDesign() {
    auto image = [](const char16_t* name) {
        return ControlDesign{name, &Make<Image>, -1, 0, 0, 0, 0, {{u"Visible", false}}};
    };
    FormDesign d{u"frmUnvisible", 4800, 3600, {{u"Caption", u"frmUnvisible"}, {u"ShowInTaskbar", false}}, {}};
    for (const char16_t* name : {u"ImagePB", u"ImageForPB", u"ImageForPBView", u"ImageForPBDown", u"ImageCB",
                                 u"ImageForCB", u"ImageForCBView", u"ImageToolbars", u"Image2", u"Image1"})
        d.controls.push_back(image(name));
    for (const char16_t* name : {u"ImageList2", u"ImageList3", u"mmImgList"})
        d.controls.push_back({name, &Make<ImageList>, -1, 0, 0, 480, 480, {}});
    d.controls.push_back({u"picToolbar", &Make<PictureBox>, -1, 0, 0, 1200, 300, {{u"Visible", false}}});
    d.controls.push_back({u"PicSeparator",
                          &Make<PictureBox>,
                          -1,
                          0,
                          0,
                          660,
                          330,
                          {{u"Visible", false}, {u"AutoRedraw", true}, {u"BorderStyle", 0}}});
    d.controls.push_back({u"Picture1",
                          &Make<PictureBox>,
                          -1,
                          0,
                          0,
                          195,
                          195,
                          {{u"Visible", false}, {u"AutoRedraw", true}, {u"BorderStyle", 0}}});
    d.controls.push_back({u"mmPict", &Make<PictureBox>, -1, 0, 0, 255, 255, {{u"Visible", false}}});
    d.controls.push_back(
        {u"VImg", &Make<OleControl>, -1, 0, 0, 480, 480, {{u"ProgID", u"Kivra.ImageCtrl"}, {u"Visible", false}}});
    d.controls.push_back({u"txtMessage", &Make<TextBox>, -1, 0, 0, 480, 300, {{u"Visible", false}}});
    return d;
}

}  // namespace

// Twips per pixel are 1440 divided by the dpi, so a denser screen gives a smaller number: 144 dpi
// gives 10 and scale 1.5, 120 dpi gives exactly 12 and scale 1.25.
double StripScale(double twipsPerPixel) {
    if (twipsPerPixel < kTwipsPerPixel120Dpi) return 1.5;
    if (twipsPerPixel < kTwipsPerPixel96Dpi) return 1.25;
    return 1.0;
}

// Rounds one frame and multiplies, so that frame i starts exactly at i * frameWidth. For 80 frames
// in 1200 x 16 pixels at 1.25, a frame of 15 becomes 18.75, then 19, then 20 to be even; the strip
// is 1600 x 20, not 1500 wide. The same step widens an odd frame at scale 1.0 too. A count below 1
// returns zero sizes and avoids the division.
StripSize ScaledStripSize(int32_t widthPx, int32_t heightPx, int32_t frameCount, double scale) {
    StripSize s;
    if (frameCount < 1) return s;
    const float frameWidth = float(widthPx) / float(frameCount);
    s.frameWidth = CLng(double(frameWidth) * scale);
    if (s.frameWidth % 2) ++s.frameWidth;
    s.width = s.frameWidth * frameCount;
    s.height = CLng(scale * heightPx);
    return s;
}

void SetViewColorsSource(std::function<ViewColors()> source) { ViewColorsSource() = std::move(source); }

frmUnvisible::frmUnvisible() : Form(UnvisibleDesign()) {}

void frmUnvisible::Form_Load() {
    // The strips and the picture as delivered with the program.
    ImagePB->Picture(ResourcePicture("ImagePB"));
    ImageCB->Picture(ResourcePicture("ImageCB"));
    ImageToolbars->Picture(ResourcePicture("ImageToolbars"));
    Image2->Picture(ResourcePicture("Image2"));

    ListImages& list2 = ImageList2->ListImages();
    list2.Add(u"RedPoint", ResourcePicture("BITMAP_REDPOINT"));
    list2.Add(u"SortAsc", ResourcePicture("BITMAP_SORTASC"));
    list2.Add(u"SortDesc", ResourcePicture("BITMAP_SORTDESC"));
    list2.Add(u"Empty", ResourcePicture("BITMAP_EMPTY"));
    ListImages& list3 = ImageList3->ListImages();
    list3.Add(u"3point", ResourcePicture("BITMAP_3POINT"));
    list3.Add(u"play", ResourcePicture("BITMAP_PLAY"));
    list3.Add(u"record", ResourcePicture("BITMAP_RECORD"));
    Image1->Picture(ResourcePicture("BITMAP_OPEN"));

    // ResizeImage recolours these copies; the untouched sources are needed again for the viewer
    // strips.
    ImageForPB->Picture(ImagePB->Picture());
    ImageForCB->Picture(ImageCB->Picture());

    // ResizeImage passes 80, 41 and 50 as literals of its own, so a strip with another number of
    // frames needs both places changed.
    NumberOfImagesPB = 80;
    NumberOfImagesCB = 41;
    NumberOfImageTool = 50;
    NumberOfImageStatus = 4;

    DrawGripLines();
}

void frmUnvisible::LoadResString() { LoadFormStrings(*this, {}); }

// Draws a sizing grip of parallel diagonals. Each line runs from (x, 180) at the bottom to (180,
// x) at the right, so x = 0 spans the whole box and x = 150 only the last 30 twips by the corner.
// One light and two shadow lines, 15 twips apart, make each of the three ridges.
void frmUnvisible::DrawGripLines() {
    PictureBox& p = *Picture1;
    const long light = long(GetSysColor(COLOR_3DHIGHLIGHT)), shadow = long(GetSysColor(COLOR_BTNSHADOW));
    const struct {
        float x;
        long color;
    } lines[] = {{0, light},   {15, shadow}, {30, shadow},  {60, light},  {75, shadow},
                 {90, shadow}, {120, light}, {135, shadow}, {150, shadow}};
    for (const auto& l : lines) p.Line(l.x, 180, 180, l.x, l.color);
}

void frmUnvisible::DrawViewSeparator(int32_t backColor) {
    PictureBox& p = *PicSeparator;
    p.Cls();
    p.BackColor(OLE_COLOR(backColor));
    const long light = long(GetSysColor(COLOR_3DHIGHLIGHT)), shadow = long(GetSysColor(COLOR_BTNSHADOW));
    p.Line(150, 15, 150, 315, shadow);
    p.Line(165, 15, 165, 315, light);
    p.Line(345, 150, 645, 150, shadow);
    p.Line(345, 165, 645, 165, light);
    // Keeps the finished drawing as the box's picture, from where it can be read like any other.
    p.Picture(p.Image());
}

void frmUnvisible::ResizeImage(bool bView) {
    // The strips must be in place first: PictureArgument raises an error for an image without a
    // picture.
    Load();
    const double scale = StripScale(Screen().TwipsPerPixelX());
    if (bView) {
        const ViewColors colors = ViewColorsSource() ? ViewColorsSource()() : ViewColors();
        // Drops the picture stored by an earlier call, so the separator is drawn on an empty box
        // in the new colour.
        PicSeparator->Picture(Picture());
        DrawViewSeparator(colors.vBackColor);
        ImageForPBView->Picture(ImagePB->Picture());
        ImageForPBDown->Picture(ImagePB->Picture());
        ImageForCBView->Picture(ImageCB->Picture());
        RecolorStrip(*ImageForPBView, 0x800080, colors.vBackColor, scale, 80);
        RecolorStrip(*ImageForPBDown, 0x800080, colors.vBackColorDown, scale, 80);
        RecolorStrip(*ImageForCBView, 0xFF00FF, colors.vBackColor, scale, 41);
    } else {
        const int32_t face = int32_t(GetSysColor(COLOR_BTNFACE));
        RecolorStrip(*ImageForPB, 0x800080, face, scale, 80);
        RecolorStrip(*ImageToolbars, 0xFF00FF, face, scale, 50);
        RecolorStrip(*ImageForCB, 0xFF00FF, face, scale, 41);
        // A single picture, not a strip: one frame at scale 1.0 keeps its size, except that an odd
        // width grows by one pixel. Its mask colour is white.
        RecolorStrip(*Image2, 0xFFFFFF, face, 1.0, 1);
    }
}

// Replaces the mask colour, turns white into light grey, resizes the strip and puts the result
// back into the same image. The order matters: bilinear resampling blends neighbouring pixels, so
// afterwards the mask edges would no longer match the exact mask colour.
void frmUnvisible::RecolorStrip(Image& image, int32_t maskColor, int32_t newColor, double scale, int32_t frameCount) {
    const int32_t widthPx = CLng(image.WidthTwips() / Screen().TwipsPerPixelX());
    const int32_t heightPx = CLng(image.HeightTwips() / Screen().TwipsPerPixelY());
    const StripSize size = ScaledStripSize(widthPx, heightPx, frameCount, scale);
    OleControl& v = *VImg;
    v.Call(u"LoadPicture", {PictureArgument(image.Picture())});
    // At 24 bits the image can hold any new colour and the blends made by resampling, which a
    // palette might lack.
    v.Call(u"Convert", {Variant(LONG(24))});
    v.Call(u"FillMask", {Variant(LONG(newColor)), Variant(LONG(maskColor))});
    v.Call(u"FillMask", {Variant(LONG(0xE0E0E0)), Variant(LONG(0xFFFFFF))});
    v.Call(u"Resample",
           {Variant(LONG(size.width)), Variant(LONG(size.height)), Variant(false), Variant(LONG(plkBilinear))});
    image.Picture(PictureResult(v.Call(u"GetPicture")));
    // The one control serves all strips, so it is emptied for the next.
    v.Call(u"Clear");
}

// Shows mmImgList through the IconList interface. It holds only a reference to the form, which
// owns it, so it must not be used after the form is gone.
class frmUnvisible::FileIcons final : public IconList {
public:
    explicit FileIcons(frmUnvisible& form) : form_(form) {}
    long Find(const String& key) override {
        // Stays 0, the answer for a missing key, when the lookup raises an error.
        long index = 0;
        // A key not in the list is error 35601: no icon yet.
        if (!Trap([&] { index = form_.mmImgList->ListImages().Item(key).Index(); })) Err().Clear();
        return index;
    }
    long Add(const String& key, const Picture& picture) override {
        return form_.mmImgList->ListImages().Add(key, picture).Index();
    }

private:
    frmUnvisible& form_;
};

// Made on first request and then kept, so each caller gets the same list.
IconList& frmUnvisible::FileTypeIconList() {
    if (!fileIcons_) fileIcons_ = std::make_shared<FileIcons>(*this);
    return *fileIcons_;
}

void frmUnvisible::Form_LinkExecute(const String& /*command*/, int16_t& cancel) { cancel = -1; }

frmUnvisible& Unvisible() { return Default<frmUnvisible>(); }

}  // namespace orvoview
