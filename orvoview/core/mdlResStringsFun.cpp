/*
 * Walks a loading form's controls and swaps their text references for texts, choosing the
 * treatment by the control's type name. LoadFormStrings sets the viewer flag and clears the failed
 * id before the walk; ButtonFace and PictureButton read the flag to choose a picture strip. A
 * lookup that fails inside Translate leaves its id in the shared state and the walk goes on, while
 * a failure outside such a trap ends the walk. Both variables are module-wide and describe one
 * form at a time.
 */
#include "orvoview/core/mdlResStringsFun.h"

#include <cmath>
#include <functional>

#include "orvoview/core/clsFontMetrics.h"
#include "orvoview/core/frmUnvisible.h"
#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/core/mdlStrings.h"
#include "platform/forms/Screen.h"
#include "platform/forms/core/App.h"
#include "platform/forms/core/Conversion.h"
#include "platform/forms/core/Strings.h"
#include "platform/win32/wingdi.h"

namespace orvoview {
namespace {

using namespace orvo::forms;

bool gViewerForm = false;
int16_t gFailedTextId = 0;

// The leading decimal number of a key, blanks ignored; 0 when there is none.
int16_t LenientId(const String& key) {
    // The limit lies where rounding would leave the 16-bit range: 32767.4 becomes 32767, while
    // 32767.5 would round to 32768 and gives 0 instead.
    const double v = Val(key);
    return std::fabs(v) < 32767.5 ? CInt(v) : 0;
}

// Call only after IsStringRef said yes: substr(1) throws on an empty text. "#5580" gives "5580".
String KeyOf(const String& reference) { return reference.substr(1); }

// One step that may fail: a failure is skipped, leaving no error behind.
void Step(const std::function<void()>& body) {
    if (!Trap(body)) Err().Clear();
}

// True when the button's variant tag is the number value or a text that reads as it: -1 and "-1"
// both match -1. An empty tag matches nothing, and a failed conversion counts as no match.
bool TagVariantIs(const ThreeDButton& b, long value) {
    const Value& v = b.TagVariant();
    if (v.IsEmpty()) return false;
    bool same = false;
    Step([&] {
        same = v.IsNumber() ? v.AsDouble() == double(value)
                            : (IsNumeric(v.AsString()) && CDbl(v.AsString()) == double(value));
    });
    return same;
}

// The by-name translation shared by controls and tabs: get reads a property,
// set writes one; a failure records the id read so far.
template <typename Get, typename Set>
void Translate(const String& mode, Get get, Set set) {
    // Declared outside the trap so that the handler below still sees the reference whose lookup
    // failed.
    String read;
    const bool ok = Trap([&] {
        if (mode == u"Caption") {
            read = get(u"Caption");
            if (IsStringRef(read)) set(u"Caption", Strings().Item(Value(KeyOf(read))));
        } else if (mode == u"Tag") {
            read = get(u"Tag");
            // The reference is read from the tag but the text goes to the caption; the tag keeps
            // its reference.
            if (IsStringRef(read)) set(u"Caption", Strings().Item(Value(KeyOf(read))));
        } else if (mode == u"ToolTipText") {
            read = get(u"ToolTipText");
            if (IsStringRef(read)) set(u"ToolTipText", Strings().Item(Value(KeyOf(read))));
        } else if (mode == u"PictureBox") {
            read = get(u"Tag");
            if (IsStringRef(read)) set(u"Tag", GetTextById(LenientId(KeyOf(read))));
        }
    });
    if (!ok) {
        gFailedTextId = IsStringRef(read) ? LenientId(KeyOf(read)) : 0;
        Err().Clear();
    }
}

void GiveUiFont(Control& control) { control.Font(FontMetrics().Font(0)); }

void SetPicture(ThreeDButton& b, int frames, Image& strip) {
    b.PictureFrames(frames);
    b.Picture(strip.Picture());
}

// The variant tag decides. Neither -1 nor -2: the button takes the normal strip, unless its name
// starts with "pbMainTool" (ButtonFace does the work) or it is pbMain 30 or 53 (tooltip only). -2:
// the same strip divided into twice as many frames, showing frame 89. -1: the picture is left
// alone. Cases that don't return early can also take a caption from the tag.
void PictureButton(ThreeDButton& b) {
    frmUnvisible& hidden = Unvisible();
    Image& strip = gViewerForm ? *hidden.ImageForPBView : *hidden.ImageForPB;
    if (!TagVariantIs(b, -1) && !TagVariantIs(b, -2)) {
        if (Left(b.Name(), 10) == u"pbMainTool") {
            ButtonFace(b, true, true);
            TranslateProperty(b, u"ToolTipText");
            return;
        }
        if (b.Name() == u"pbMain" && (b.Index() == 30 || b.Index() == 53)) {
            TranslateProperty(b, u"ToolTipText");
            return;
        }
        SetPicture(b, hidden.NumberOfImagesPB, strip);
    }
    if (TagVariantIs(b, -2)) {
        SetPicture(b, 2 * hidden.NumberOfImagesPB, strip);
        b.PictureFrame(89);
    }
    // Such a button's tag holds a plain id, without "#".
    if (!Trim(b.Tag()).empty()) b.Caption(Strings().Item(Value(b.Tag())));
    TranslateProperty(b, u"ToolTipText");
}

void LocaliseControl(Control& c) {
    const String type = c.TypeName();
    if (type == u"Label" || type == u"CommandButton" || type == u"CheckBox" || type == u"Frame" ||
        type == u"OptionButton" || type == u"SSOption") {
        GiveUiFont(c);
        // Caption first, then Tag: both write the caption, so the tag's text wins when both hold
        // references.
        TranslateProperty(c, u"Caption");
        TranslateProperty(c, u"Tag");
        TranslateProperty(c, u"ToolTipText");
    } else if (type == u"ComboBox") {
        GiveUiFont(c);
        TranslateProperty(c, u"ToolTipText");
    } else if (type == u"Menu") {
        TranslateProperty(c, u"Caption");
    } else if (type == u"PictureBox") {
        GiveUiFont(c);
        TranslateProperty(c, u"PictureBox");
    } else if (type == u"SSPanel") {
        // A panel keeps its own font; only the character set follows the system's.
        StdFont font = c.Font();
        font.Charset = int16_t(SystemCharset());
        c.Font(font);
    } else if (type == u"MSFlexGrid" || type == u"TextBox") {
        GiveUiFont(c);
    } else if (type == u"TabStrip") {
        GiveUiFont(c);
        Tabs& tabs = static_cast<TabStrip&>(c).Tabs();
        for (long i = 1; i <= tabs.Count(); ++i) {
            TranslateProperty(tabs(i), u"Tag");
            TranslateProperty(tabs(i), u"ToolTipText");
        }
    } else if (type == u"SSCommand") {
        GiveUiFont(c);
        auto& b = static_cast<ThreeDButton&>(c);
        // Variant tag -1 means no caption: ButtonFace then clears it, yet still sets the picture.
        ButtonFace(b, false, !TagVariantIs(b, -1));
    } else if (type == u"SSRibbon") {
        GiveUiFont(c);
        PictureButton(static_cast<ThreeDButton&>(c));
    }
}

}  // namespace

// The table is indexed by frame - 1: frame 31 reads kinds[30] and gives "213" and "First_2", the
// same text id as frame 14. An inserted or removed row would shift the frames after it, so the
// empty row for frame 40 must stay.
ButtonKindResult ButtonKind(int32_t frame) {
    static const struct {
        int id;
        const char16_t* name;
    } kinds[44] = {{200, u"OK"},
                   {201, u"Cancel"},
                   {202, u"Close"},
                   {203, u"Help"},
                   {204, u"New"},
                   {205, u"Delete"},
                   {206, u"Find"},
                   {207, u"Print"},
                   {208, u"Preview"},
                   {209, u"View"},
                   {210, u"Edit"},
                   {211, u"Next"},
                   {212, u"Previous"},
                   {213, u"First"},
                   {214, u"Last"},
                   {215, u"Copy"},
                   {216, u"Paste"},
                   {217, u"Cut"},
                   {218, u"Retry"},
                   {219, u"Password"},
                   {220, u"Undo"},
                   {221, u"Add"},
                   {222, u"Setup"},
                   {223, u"Options"},
                   {224, u"Refresh"},
                   {225, u"Compress"},
                   {226, u"Termin"},
                   {227, u"Send"},
                   {228, u"Menu"},
                   {229, u"Default"},
                   {213, u"First_2"},
                   {212, u"Previous_2"},
                   {211, u"Next_2"},
                   {214, u"Last_2"},
                   {236, u"NewPatient"},
                   {237, u"NewExam"},
                   {262, u"AcquireMedical"},
                   {262, u"AcquireScanner"},
                   {262, u"AcquireCamera"},
                   {0, nullptr},
                   {1905, u"Save"},
                   {1677, u"Compare"},
                   {1922, u"Clone"},
                   {1857, u"Finish"}};
    if (frame < 1 || frame > 44 || !kinds[frame - 1].name) return {};
    return {CStr(long(kinds[frame - 1].id)), kinds[frame - 1].name};
}

int SystemCharset() {
    LOGFONTA font{};
    // A stock object needs no DeleteObject. When the font can't be read the answer is 0, which is
    // ANSI_CHARSET.
    HGDIOBJ system = GetStockObject(SYSTEM_FONT);
    if (!system || GetObjectA(system, sizeof font, &font) == 0) return 0;
    return font.lfCharSet;
}

long ToolbarTextWidth(const String& text, const StdFont* font) {
    // Measures on the hidden form's shared picture box. The font is set on every call, so one left
    // there by an earlier call can't affect the result.
    PictureBox& box = *Unvisible().picToolbar;
    box.Font(font ? *font : Unvisible().Font());
    return CLng(box.TextWidth(text));
}

String CenteredCaption(const String& text, double buttonWidth, double twipsPerPixel, double plainTextWidth,
                       double blankWidth) {
    if (text.empty() || blankWidth <= 0) return text;
    // Half the free width, after 18 pixels are taken off, counted in blanks and rounded. With a
    // button of 1500, 15 twips per pixel, text 300 and blank 45: (1500 - 270 - 300) / 2 = 465, and
    // 465 / 45 = 10.33 gives 10. Three are then taken off, so 7 blanks go on each side. A text too
    // wide for the button gives a negative pad and stays unchanged.
    const double pad = std::floor(((buttonWidth - 18 * twipsPerPixel - plainTextWidth) / 2) / blankWidth + 0.5);
    if (pad <= 3) return text;
    const String blanks = Space(long(pad) - 3);
    return blanks + text + blanks;
}

void TranslateProperty(Control& control, const String& mode) {
    Translate(
        mode, [&](const char16_t* name) { return control.GetProperty(name).AsString(); },
        [&](const char16_t* name, const String& value) { control.SetProperty(name, Value(value)); });
}

void TranslateProperty(Tab& tab, const String& mode) {
    Translate(
        mode,
        [&](const char16_t* name) -> String {
            const String n = name;
            if (n == u"Caption") return tab.Caption();
            if (n == u"Tag") return tab.Tag();
            return tab.ToolTipText();
        },
        [&](const char16_t* name, const String& value) {
            if (String(name) == u"ToolTipText") tab.ToolTipText(value);
            else if (String(name) == u"Caption") tab.Caption(value);
            else tab.Tag(value);
        });
}

void ButtonFace(ThreeDButton& b, bool tool, bool translate) {
    // Each step runs even when an earlier one failed.
    Step([&] {
        if (b.PictureFrame() <= 0) return;
        frmUnvisible& hidden = Unvisible();
        if (tool) SetPicture(b, hidden.NumberOfImageTool, *hidden.ImageToolbars);
        else SetPicture(b, hidden.NumberOfImagesCB, gViewerForm ? *hidden.ImageForCBView : *hidden.ImageForCB);
    });
    if (!translate) {
        Step([&] { b.Caption({}); });
        return;
    }
    String source, name, text;
    Step([&] {
        // With an empty tag the frame decides: frame 1 gives source "200" and name "OK". With a
        // tag, name stays empty, so the fallback below can't apply and a failed lookup leaves the
        // caption empty.
        if (Trim(b.Tag()).empty()) {
            const ButtonKindResult kind = ButtonKind(b.PictureFrame());
            source = kind.textId, name = kind.name;
        } else {
            source = b.Tag();
        }
    });
    Step([&] { text = Strings().Item(Value(source)); });
    if (text.empty() && !name.empty()) {
        // A damaged text table leaves no button without a caption.
        LogError(u"ButtonFace(" + b.Name() + u"): no text " + source + u", the button's name is shown");
        text = name;
    }
    // Tool buttons lose the "&" that marks an access key; command buttons keep it and are only
    // measured without it.
    if (tool) text = Replace(text, u"&", u"");
    if (!tool) {
        Step([&] {
            if (!text.empty()) {
                const StdFont font = b.Font();
                text = CenteredCaption(text, b.WidthTwips(), Screen().TwipsPerPixelX(),
                                       double(ToolbarTextWidth(Replace(text, u"&", u""), &font)),
                                       double(ToolbarTextWidth(u" ", &font)));
            }
        });
        Step([&] {
            if (!TagVariantIs(b, -5)) b.ButtonStyle(1);
        });
    }
    Step([&] { b.Caption(text); });
    // The tag is overwritten: with the English name when the frame chose the text, else with the
    // caption text, padding included. The key it held is gone after this call.
    Step([&] { b.Tag(name.empty() ? text : name); });
}

void LoadFormStrings(Form& form, const String& formKey) {
    gViewerForm = formKey == u"frmView";
    gFailedTextId = 0;
    // The form itself: a tag reference wins over a caption reference.
    if (IsStringRef(form.Tag())) form.Caption(ResolveText(form.Tag()));
    if (IsStringRef(form.Caption())) form.Caption(ResolveText(form.Caption()));
    SystemCharset();
    String failedAt;
    const bool walked = Trap([&] {
        for (Control* c : form.Controls()) {
            // Noted before the work starts, so the log can name the control that failed.
            failedAt = c->Name();
            LocaliseControl(*c);
        }
    });
    if (!walked) {
        // The controls after this one stay as designed; the form still opens.
        LogError(u"LoadFormStrings(" + form.Name() + u"." + failedAt + u")");
        Err().Clear();
        // Returns before the message box, so a broken walk is only logged.
        return;
    }
    if (gFailedTextId != 0)
        ShowMessageBox(u"Error load string in form " + form.Name() + u"\r\n" + CStr(long(gFailedTextId)), App().Title);
}

bool IsViewerForm() { return gViewerForm; }
int16_t FailedTextId() { return gFailedTextId; }

}  // namespace orvoview
