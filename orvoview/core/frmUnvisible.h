// The hidden resource form: loaded at start-up and never shown. It keeps the
// picture strips the 3-D buttons of every form take their faces from, two
// image lists of small symbols, the picture box that measures toolbar texts,
// and a hidden imaging control (Kivra's VImage, through COM) that recolours
// and rescales the strips for the screen's pixel density.
#pragma once

#include <cstdint>
#include <functional>

#include "orvoview/core/FileTypeIcons.h"
#include "platform/forms/ControlRef.h"
#include "platform/forms/Form.h"
#include "platform/forms/Image.h"
#include "platform/forms/ImageList.h"
#include "platform/forms/OleControl.h"
#include "platform/forms/PictureBox.h"

namespace orvoview {

using orvo::forms::String;

// The strip scale for the screen's twips per pixel: 1.5 below 12 (above 120
// dpi), 1.25 from 12 to below 15, 1.0 at 15 (96 dpi) and above.
double StripScale(double twipsPerPixel);
// The size of a strip of frameCount equal frames scaled by scale: every frame
// rounded (half to even) and made even, so frames stay equally wide.
struct StripSize {
    int32_t frameWidth = 0;
    int32_t width = 0;
    int32_t height = 0;
};
StripSize ScaledStripSize(int32_t widthPx, int32_t heightPx, int32_t frameCount, double scale);

// The viewer's colours the viewer strips take (clsView's vBackColor and
// vBackColorDown); until the viewer settings exist, their defaults.
struct ViewColors {
    int32_t vBackColor = 0x808080;
    int32_t vBackColorDown = 0x9E9E9E;
};
void SetViewColorsSource(std::function<ViewColors()> source);  // empty: the defaults

class frmUnvisible : public orvo::forms::Form {
public:
    frmUnvisible();

    int16_t NumberOfImagesPB = 0;
    int16_t NumberOfImagesCB = 0;
    int16_t NumberOfImageTool = 0;
    int16_t NumberOfImageStatus = 0;
    // The DDE topic this form serves; every execute request is refused.
    static constexpr const char16_t* kLinkTopic = u"ORVO";

    // Localises the form.
    void LoadResString();
    // False: the button-face strips (once, at start-up); True: the viewer strips.
    void ResizeImage(bool bView);
    void Form_LinkExecute(const String& command, int16_t& cancel);
    // mmImgList as the list of file-type icons (keyed by extension, added on demand).
    IconList& FileTypeIconList();

    using Img = orvo::forms::Ctl<orvo::forms::Image>;
    Img ImagePB{this, u"ImagePB"}, ImageForPB{this, u"ImageForPB"}, ImageForPBView{this, u"ImageForPBView"},
        ImageForPBDown{this, u"ImageForPBDown"}, ImageCB{this, u"ImageCB"}, ImageForCB{this, u"ImageForCB"},
        ImageForCBView{this, u"ImageForCBView"}, ImageToolbars{this, u"ImageToolbars"}, Image2{this, u"Image2"},
        Image1{this, u"Image1"};
    orvo::forms::Ctl<orvo::forms::ImageList> ImageList2{this, u"ImageList2"}, ImageList3{this, u"ImageList3"},
        mmImgList{this, u"mmImgList"};
    orvo::forms::Ctl<orvo::forms::PictureBox> picToolbar{this, u"picToolbar"}, PicSeparator{this, u"PicSeparator"},
        Picture1{this, u"Picture1"}, mmPict{this, u"mmPict"};
    orvo::forms::Ctl<orvo::forms::OleControl> VImg{this, u"VImg"};

protected:
    void Form_Load() override;

private:
    void RecolorStrip(orvo::forms::Image& image, int32_t maskColor, int32_t newColor, double scale, int32_t frameCount);
    void DrawGripLines();
    void DrawViewSeparator(int32_t backColor);
    class FileIcons;
    std::shared_ptr<IconList> fileIcons_;
};

// The program's hidden form (its default instance).
frmUnvisible& Unvisible();

}  // namespace orvoview
