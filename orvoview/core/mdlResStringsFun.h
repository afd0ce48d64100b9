// Form localisation: every form, when it loads, has the "#id" references in
// its captions, tags and tooltips replaced by the text table's texts, most
// controls given the user-interface font, and its 3-D buttons dressed with a
// frame of the hidden form's picture strips and a caption centred with blanks.
#pragma once

#include <cstdint>

#include "platform/forms/Form.h"
#include "platform/forms/TabStrip.h"
#include "platform/forms/ThreeDButton.h"

namespace orvoview {

using orvo::forms::String;

// formKey "frmView" for the viewer form (its buttons take the viewer strips),
// empty for every other form. A failed reference shows one message box after
// the walk, naming the form and the id.
void LoadFormStrings(orvo::forms::Form& form, const String& formKey = {});
// mode "Caption", "Tag" (the caption from the tag), "ToolTipText" or
// "PictureBox" (the tag from the leading number of its key).
void TranslateProperty(orvo::forms::Control& control, const String& mode);
void TranslateProperty(orvo::forms::Tab& tab, const String& mode);
// Picture strip, caption, style and tag of a 3-D button.
void ButtonFace(orvo::forms::ThreeDButton& button, bool tool, bool translate);

// The faces of the 3-D buttons, the frame of the picture strip a button shows
// (PictureFrame); ButtonKind gives each its text. Frame 40 is the arrow of a
// split button and has no text.
enum ButtonFrame : int32_t {
    kFaceOk = 1,
    kFaceCancel = 2,
    kFaceClose = 3,
    kFaceHelp = 4,
    kFaceNew = 5,
    kFaceDelete = 6,
    kFaceFind = 7,
    kFacePrint = 8,
    kFacePreview = 9,
    kFaceView = 10,
    kFaceEdit = 11,
    kFaceNext = 12,
    kFacePrevious = 13,
    kFaceFirst = 14,
    kFaceLast = 15,
    kFaceCopy = 16,
    kFacePaste = 17,
    kFaceCut = 18,
    kFaceRetry = 19,
    kFacePassword = 20,
    kFaceUndo = 21,
    kFaceAdd = 22,
    kFaceSetup = 23,
    kFaceOptions = 24,
    kFaceRefresh = 25,
    kFaceCompress = 26,
    kFaceTermin = 27,
    kFaceSend = 28,
    kFaceMenu = 29,
    kFaceDefault = 30,
    kFaceFirst2 = 31,
    kFacePrevious2 = 32,
    kFaceNext2 = 33,
    kFaceLast2 = 34,
    kFaceNewPatient = 35,
    kFaceNewExam = 36,
    kFaceAcquireMedical = 37,
    kFaceAcquireScanner = 38,
    kFaceAcquireCamera = 39,
    kFaceSplitArrow = 40,
    kFaceSave = 41,
    kFaceCompare = 42,
    kFaceClone = 43,
    kFaceFinish = 44,
};

// The text id (as text) and the English name of a button by the frame it shows;
// both empty for frame 40 and outside 1 to 44.
struct ButtonKindResult {
    String textId;
    String name;
};
ButtonKindResult ButtonKind(int32_t frame);

// The character set of the system font.
int SystemCharset();
// Width of text in twips in font (the hidden form's own font when null), rounded.
long ToolbarTextWidth(const String& text, const orvo::forms::StdFont* font = nullptr);
// A command button's caption centred with blanks: widths in twips, W the
// button's width, P the twips per pixel; unchanged unless the pad is above 3.
String CenteredCaption(const String& text, double buttonWidth, double twipsPerPixel, double plainTextWidth,
                       double blankWidth);

// State of the last LoadFormStrings call.
bool IsViewerForm();
int16_t FailedTextId();

}  // namespace orvoview
