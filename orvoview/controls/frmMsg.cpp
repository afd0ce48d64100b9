#include "orvoview/controls/frmMsg.h"

#include <algorithm>
#include <cmath>

#include "orvoview/controls/ControlTexts.h"
#include "orvoview/controls/OutlookLayout.h"
#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/core/mdlMain.h"
#include "orvoview/core/mdlResStringsFun.h"
#include "platform/forms/Screen.h"
#include "platform/win32/gdi_owner.h"
#include "resources/Pictures.h"

namespace orvoview {

using namespace orvo::forms;

namespace {

FormDesign MsgDesign() {
    return FormDesign{
        u"frmMsg",
        4065,
        2280,
        {{u"BorderStyle", vbFixedDialog},
         {u"MinButton", false},
         {u"MaxButton", false},
         {u"ShowInTaskbar", false},
         {u"StartUpPosition", vbStartUpManual}},
        {
            {u"Image1", &Make<Image>, -1, 180, 180, 690, 690, {}, {}},
            {u"Label1", &Make<Label>, -1, 900, 225, 1000, 195, {{u"AutoSize", true}, {u"BackStyle", 0}}, {}},
            {u"Text1", &Make<TextBox>, -1, -5000, 1200, 7000, 435, {{u"MultiLine", true}, {u"Visible", false}}, {}},
            {u"CMD", &Make<SSCommand>, -1, 1440, 1500, 1185, 375, {{u"PictureFrame", 3}, {u"Cancel", true}}, {}},
            {u"AutoAnswer", &Make<Timer>, -1, 0, 0, 0, 0, {{u"Enabled", false}, {u"Interval", 0}}, {}},
        }};
}

Picture ResourcePicture(const char* name) {
    const orvo::resources::Picture p = orvo::resources::FindPicture(name);
    Picture picture;
    if (p) Trap([&] { picture = Picture::FromBytes(p.data, p.size); });
    return picture;
}

}  // namespace

int WrappedLineCount(const String& text, const StdFont& font, int widthPixels) {
    if (text.empty()) return 1;
    HDC dc = GetDC(0);
    if (!dc) return 1;
    LOGFONTW lf{};
    const int dpi = std::max(1, GetDeviceCaps(dc, LOGPIXELSY));
    lf.lfHeight = -RoundHalfEven(double(font.Size) * dpi / 72);
    lf.lfWeight = font.Bold ? FW_BOLD : font.Weight;
    lf.lfItalic = font.Italic;
    lf.lfCharSet = BYTE(font.Charset);
    const size_t n = std::min(font.Name.size(), size_t(31));
    std::copy_n(font.Name.c_str(), n, lf.lfFaceName);
    int lines = 1;
    {
        GdiObject hf(CreateFontIndirectW(&lf));
        SelectedObject use(dc, hf.Get());
        TEXTMETRICW tm{};
        GetTextMetricsW(dc, &tm);
        RECT r{0, 0, widthPixels, 0};
        const int height = DrawTextW(dc, text.c_str(), int(text.size()), &r,
                                     DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX | DT_EXPANDTABS);
        if (tm.tmHeight > 0) lines = std::max(1, int(std::lround(double(height) / tm.tmHeight)));
    }
    ReleaseDC(0, dc);
    return lines;
}

frmMsg::frmMsg() : Form(MsgDesign()) {
    Label1.On(&Label::Change, [this] { SizeToText(); });
    CMD.On(&SSCommand::Click, [this] { CloseBox(); });
    AutoAnswer.On(&Timer::Tick, [this] {
        if (countdown_.Tick()) {
            CloseBox();
        } else {
            Caption(countdown_.Caption());
        }
    });
}

void frmMsg::SetMsg(const String& Msg, const String& caption, int32_t AutoAnswerTime, Form* ParentForm) {
    Load();
    Image1->Picture(ResourcePicture("ICON_MESSAGE"));
    if (!caption.empty()) Caption(caption);
    else Tag(u"#1");
    // Fonts, the caption from the tag and the Close face come first, so the box
    // is sized in the font it shows; a "#id" message is the text of that number.
    Trap([&] { LoadFormStrings(*this); });
    Label1->Caption(ResolveTextRef(Msg));
    Trap([&] { CenterForm(*this, ParentForm, true); });
    AutoAnswerTimeStart(AutoAnswerTime);
}

void frmMsg::SizeToText() {
    Label& label = *Label1;
    label.AutoSize(true);
    const double autoWidth = label.Width(), autoHeight = label.Height();
    int lines = 1;
    double letter = TextHeight(u"a");
    if (autoWidth > kMessageWrapWidth) {
        Text1->Text(label.Caption());
        lines = WrappedLineCount(label.Caption(), label.Font(), TwipsToPixelsX(kMessageWrapWidth));
        // The line height is the label's own (the localisation gives it the
        // interface font, not the window's): its wrapped height per line.
        label.WordWrap(true);
        label.Width(float(kMessageWrapWidth));
        label.AutoSize(true);
        const double wrapped = label.Height();
        letter = wrapped / std::max(1, lines);
    }
    size_ = SizeMessage(label.Left(), label.Top(), autoWidth, autoHeight, lines, letter, CMD->Height());
    if (size_.wrapped) {
        label.AutoSize(false);
        label.Width(float(size_.labelWidth));
        label.Height(float(size_.labelHeight));
    }
    Width(float(size_.windowWidth));
    Height(float(size_.windowHeight));
    PlaceButton();
}

void frmMsg::PlaceButton() {
    CMD->Move(float(ScaleWidth() / 2 - CMD->Width() / 2), float(ScaleHeight() - CMD->Height() - 90));
}

// The window manager's frame is known only once it framed the box; a first
// window's box was sized without it, and the frame takes its room from the
// inside: the button keeps to the bottom of what is left.
void frmMsg::Form_Resize() { PlaceButton(); }

void frmMsg::AutoAnswerTimeStart(int32_t AutoAnswerTime) {
    if (!countdown_.Start(AutoAnswerTime, Caption())) return;
    Caption(countdown_.Caption());
    AutoAnswer->Interval(1000);
    AutoAnswer->Enabled(true);
}

void frmMsg::CloseBox() {
    Trap([&] { AutoAnswer->Enabled(false); });
    Trap([&] { Hide(); });
    Trap([&] { DoEvents(); });
}

namespace {

class MessageBoxWindow final : public MessageWindow {
public:
    void ShowModal(const String& message, const String& caption, bool newInstance) override {
        std::shared_ptr<frmMsg> fresh;
        if (newInstance) fresh = New<frmMsg>();
        frmMsg& box = newInstance ? *fresh : Default<frmMsg>();
        Form* owner = newInstance ? nullptr : MainWindow();
        if (owner && !owner->Loaded()) owner = nullptr;
        // A failure here must not reach the reporter's caller; Err keeps the reported error.
        try {
            box.Load();
            box.SetMsg(message, caption, -1, owner);
            box.Show(vbModal, owner);
        } catch (const RuntimeError&) {}
        // Every message starts from the design state.
        try {
            if (newInstance) box.Unload();
            else ReleaseDefault<frmMsg>();
        } catch (const RuntimeError&) {}
    }
};

}  // namespace

void InstallMessageBox() {
    static MessageBoxWindow window;
    SetMessageWindow(&window);
}

}  // namespace orvoview
