/*
 * Runs one full-screen form: it shows a list of images in a cell, multi-frame images as cine and
 * video files in a player. ShowMe builds the list and sets mFocus, its 1-based position, and
 * RefreshImage then chooses between player, cine and still image. Most display changes made by
 * key, menu or button go out through SetFullScreenProperty and come back through the form's own
 * overrides, so all open forms follow. Closing passes through handshake_, which can put it off
 * while the player is opening a file.
 */
#include "orvoview/viewer/fullscreen/FullScreenViewer.h"

#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/viewer/engine/ViewerTopTextColl.h"
#include "orvoview/viewer/fullscreen/FullScreenVideoSource.h"
#include "orvoview/viewer/fullscreen/FullScreenZoom.h"
#include "orvoview/core/mdlSettings.h"
#include "platform/forms/core/Conversion.h"
#include "platform/forms/core/Err.h"
#include "orvoview/core/DicomTags.h"

namespace orvoview::viewer {

namespace {

const String kMpeg2MainLevel = u"1.2.840.10008.1.2.4.100";
// The int32_t step keeps the value negative, -2147467259, where long has 64 bits.
constexpr long kPlayerFailed = long(int32_t(0x80004005));  // E_FAIL, as the player control raises it

enum Key : int16_t {
    kSpace = 32,
    kPageUp = 33,
    kPageDown = 34,
    kEnd = 35,
    kHome = 36,
    kLeft = 37,
    kUp = 38,
    kRight = 39,
    kDown = 40,
    kEscape = 27,
    kAdd = 107,
    kSubtract = 109,
    kVolumeDown = 174,
    kVolumeUp = 175,
    kNextTrack = 176,
    kPrevTrack = 177,
    kMediaStop = 178,
    kMediaPlay = 179,
};

}  // namespace

FullScreenViewer::FullScreenViewer(const FullScreenViewerParts& parts)
    : p_(parts), cine_({parts.image, parts.decoder, parts.cache, parts.slider, parts.timer, parts.clock}) {
    // From here on broadcasts reach this form; the destructor takes it out again.
    FullScreenForms().push_back(this);
    // Button 1 is stop and 0 is play. Stopping goes through the broadcast, so the cine of the
    // other forms stops too.
    cine_.pressStop = [this] { SetFullScreenProperty(*this, u"playstopmf", 1.0, true); };
    cine_.frameShown = [this](int32_t f) {
        if (topTextShown_ && mFocus >= 1 && mFocus <= mScreenImages->Count())
            TopTextOf(*mScreenImages->Item(mFocus)).UpdateFrameNumber(*p_.image, f);
    };
}

FullScreenViewer::~FullScreenViewer() {
    auto& forms = FullScreenForms();
    // Leaves the list first, so a broadcast started by the clean-up below no longer finds this
    // form.
    std::erase(forms, static_cast<IFullScreenForm*>(this));
    // An exception leaving a destructor would end the program, so it is caught here.
    try {
        ReleaseFrames();
    } catch (...) {
        // a control that fails while the form goes away keeps its bitmap; nothing else is lost
    }
}

void FullScreenViewer::ShowMe(const clsImages& images, int32_t n, int32_t onMonitor, bool showTopText) {
    closed_ = false;
    mShowTopText = showTopText;
    // No real bit count matches -1, so the next BuildLevelWidthMenu starts its lists afresh.
    mPresetBitCount = -1;
    mPresetModality.clear();
    if (p_.timer) p_.timer->SetEnabled(false);
    if (p_.player) {
        if (p_.player->Visible()) p_.player->Stop();
        p_.player->SetFileName(u"");
    }
    handshake_.Reset();
    ReleaseFrames();

    const ImagePtr first = n >= 1 && n <= images.Count() ? images.Item(n) : nullptr;
    const int32_t id = first ? first->ID() : 0;
    mScreenImages = std::make_shared<clsImages>();  // a new list: the album may still hold the old one
    // A single selected image does not count as a selection: the whole list is shown. With two or
    // more, just those are.
    const bool selection = images.CountSelected() > 1;
    for (int32_t i = 1; i <= images.Count(); ++i) {
        const ImagePtr item = images.Item(i);
        if (item && (!selection || item->Selected)) mScreenImages->Add(*item);
    }
    if (selection) {
        // With a selection on another monitor mAlbumMode keeps its earlier value.
        if (onMonitor == 0) mAlbumMode = true;
    } else {
        mAlbumMode = false;
    }
    mFocus = 1;
    // Positions shift when just the selected images are taken, so the start image is found by ID.
    // With images 2 and 4 selected, n = 4 gives mFocus 2, while n = 3 finds no match and leaves 1.
    for (int32_t i = 1; i <= mScreenImages->Count(); ++i)
        if (mScreenImages->Item(i)->ID() == id) {
            mFocus = i;
            break;
        }
    if (mScreenImages->Count() == 0) return;
    if (p_.showAlbum) p_.showAlbum(mAlbumMode && mScreenImages->Count() > 1);
    RefreshImage(mFocus);
    if (p_.album && mAlbumMode) {
        p_.album->SelectOneImage(mFocus);
        p_.album->ShowFocus();
    }
}

// The transfer syntax is asked for just when the record is multi-frame DICOM, as the tests before
// it cut the expression short. mpeg2Dicom is set on every call, also when the result is false.
bool FullScreenViewer::IsMedia(const clsImage& r, bool& mpeg2Dicom) {
    mpeg2Dicom = r.NOF > 1 && r.LargeFT() == kFtDicom && p_.transferSyntax && p_.transferSyntax(r) == kMpeg2MainLevel;
    return mpeg2Dicom || r.LargeFT() == kFtMpg || r.LargeFT() == kFtAvi;
}

void FullScreenViewer::ShowMedia(clsImage& r, bool mpeg2Dicom) {
    // Cine ends before the cell is hidden and the player takes its place.
    cine_.End();
    p_.image->SetVisible(false);
    media_ = true;
    if (!p_.player) return;
    p_.player->SetVisible(true);
    // Opening is bracketed by BeginOpen and either OpenFailed or OpenReturned, so that a close
    // asked for meanwhile can be held back until the player is done.
    handshake_.BeginOpen();
    const auto name = FullScreenMediaName(r.FileName, mpeg2Dicom, p_.cdFolder);
    if (!name || !p_.player->SetFileName(*name)) {
        const bool held = handshake_.OpenFailed();
        // A name outside the CD is no file the player may open; else the player says why.
        const long number = name ? kPlayerFailed : long(orvo::forms::errBadFileName);
        String why = name ? p_.player->ErrorDescription() : orvo::forms::ErrorText(number);
        if (why.empty()) why = orvo::forms::ErrorText(orvo::forms::errInvalidCall);
        why += u" (" + r.FileName + u")";
        if (p_.showError) p_.showError(number, why);
        else LogError(u"frmFullScreen.RefreshImage", number, why);
        // Carries out a close held during the failed open, after the error has been reported.
        if (held) Close();
        return;
    }
    handshake_.OpenReturned();
}

// Runs before each still or cine image, even if no media was shown. The file name is emptied so
// that the player lets go of the last video.
void FullScreenViewer::LeaveMedia() {
    media_ = false;
    if (!p_.player) return;
    p_.player->Stop();
    p_.player->SetFileName(u"");
    p_.player->SetVisible(false);
}

// With keep, the window the user had before the load is put back. Otherwise the record's own
// window is used, and a width of 0 or less leaves what the load has set.
void FullScreenViewer::ApplyWindow(clsImage& r, bool keep, float width, float center) {
    if (keep) p_.image->SetWindowWidthCenter(width, center);
    else if (r.WindowWidth > 0) p_.image->SetWindowWidthCenter(float(r.WindowWidth), float(r.WindowCenter));
}

void FullScreenViewer::RefreshImage(int32_t focus) {
    // Positions outside the list are ignored, so a broadcast "refreshimage" may name one that this
    // form lacks.
    if (focus < 1 || focus > mScreenImages->Count()) return;
    const int32_t previous = mFocus;
    // Moves before the load: if loading fails, next and previous go on from the failed image.
    mFocus = focus;
    const ImagePtr rp = mScreenImages->Item(focus);
    clsImage& r = *rp;
    try {
        bool mpeg2 = false;
        if (IsMedia(r, mpeg2)) {
            ShowMedia(r, mpeg2);
            if (p_.showNavigation) p_.showNavigation(false);
            return;
        }
        LeaveMedia();
        ICell& image = *p_.image;
        image.SetVisible(true);
        // Bit count and window are read before the load replaces them. A count of 0 means there
        // was no earlier image, so no window is carried over.
        const int32_t bits = image.IsImage() ? image.ImageBitCount() : 0;
        const float width = image.WindowWidth(), center = image.WindowCenter();
        if (r.NOF > 1 && r.LargeFT() == kFtDicom) {
            cine_.End();
            if (p_.decoder) p_.decoder->LoadImage(r);
            // The cell gives its borrowed frame back to the cache before the decoder loads into
            // that cell.
            if (p_.cache) p_.cache->ReturnLoan(image);
            if (p_.decoder) p_.decoder->LoadImageTo(image, r, false);
            // Cine keeps the window whenever the bit count is unchanged; a still image, below,
            // also needs the same series and mApplyCWToSeries.
            ApplyWindow(r, bits != 0 && image.ImageBitCount() == bits, width, center);
            cine_.Begin(r, r.NOF);
            if (p_.slider) {
                // If the slider already stands at 1, setting it raises no change, so the frame is
                // shown by hand.
                const bool same = p_.slider->Value() == 1;
                p_.slider->SetValue(1);  // its change handler shows the frame
                if (same) cine_.ShowSliderFrame();
            }
            if (p_.showNavigation) p_.showNavigation(true);
            // While pPlayMF is set, PlayButtonClick returns at once, so pressing the button from
            // code does not start a broadcast. The old value is put back, not false, so that
            // nested calls work.
            const bool old = pPlayMF;
            pPlayMF = true;
            if (p_.setPlayButton) p_.setPlayButton(0, true);
            pPlayMF = old;
            // Cine starts playing at once, on this form alone.
            cine_.SetPlayState(0, 1);
        } else {
            if (p_.showNavigation) p_.showNavigation(false);
            cine_.End();
            // The image shown before, whose series decides about the window; if that position is
            // not in the list, the new record stands in for it.
            const ImagePtr before =
                previous >= 1 && previous <= mScreenImages->Count() ? mScreenImages->Item(previous) : rp;
            if (p_.decoder) p_.decoder->LoadImageTo(image, r, false);
            ApplyWindow(r,
                        bits != 0 && image.ImageBitCount() == bits && before->SeriesNumber == r.SeriesNumber &&
                            mApplyCWToSeries,
                        width, center);
        }
        if (p_.applyCalibration) p_.applyCalibration(image, r);
        image.LoadObjects(r.Overlay);  // an image without objects clears those of the one before
        // The text belongs to one image, so it is built again for each.
        if (mShowTopText) {
            ShowTopText(true);
            UpdateWindowText();
        }
    } catch (const orvo::forms::RuntimeError& e) {
        handshake_.OpenFailed();
        if (p_.showError) p_.showError(e.Number(), e.Description());
        else LogError(u"frmFullScreen.RefreshImage", e.Number(), e.Description());
    }
}

void FullScreenViewer::StopCineByButton() {
    // Does nothing when cine is idle, which spares the other forms a needless stop.
    if (cine_.Playing()) SetFullScreenProperty(*this, u"playstopmf", 1.0, true);
}

void FullScreenViewer::MoveImageBy(int32_t delta) {
    // Cine must stop before another image takes over the cell.
    StopCineByButton();
    RefreshImage(mFocus + delta);
    if (p_.album && mAlbumMode) {
        p_.album->SelectOneImage(mFocus);
        p_.album->ShowFocus();
    }
}

void FullScreenViewer::ShowNextImage() {
    if (mFocus < mScreenImages->Count()) MoveImageBy(1);
    else if (p_.beep) p_.beep();
}

void FullScreenViewer::ShowPreviousImage() {
    if (mFocus < 2) {
        if (p_.beep) p_.beep();
    } else {
        MoveImageBy(-1);
    }
}

void FullScreenViewer::PressPlay(bool play) { SetFullScreenProperty(*this, u"playstopmf", play ? 0.0 : 1.0, true); }

void FullScreenViewer::PlayButtonClick(int32_t button, bool down) {
    // Set while code moves the button; just the user's own clicks are broadcast.
    if (pPlayMF) return;
    SetFullScreenProperty(*this, u"playstopmf", double(button), down);
}

void FullScreenViewer::SliderKey(int16_t& keyCode) {
    switch (keyCode) {
    case kUp:
    case kDown: {
        StopCineByButton();
        // Up acts as Home and Down as End. The key code is then zeroed for the caller, so the
        // slider does not move by its own step as well.
        int32_t k = keyCode == kUp ? kHome : kEnd;
        cine_.NavigationKey(k);
        keyCode = 0;
        break;
    }
    case kLeft:
    case kRight:
    case kHome:
    case kEnd: StopCineByButton(); break;  // the slider moves by its own step
    default: break;
    }
}

void FullScreenViewer::SetPlayStopMultiFrame(int32_t button, bool down) {
    // A broadcast also reaches forms that show a still image or a video; without the navigation
    // bar there is nothing to play.
    if (!cine_.NavigationVisible()) return;
    const bool old = pPlayMF;
    pPlayMF = true;
    if (p_.setPlayButton) p_.setPlayButton(button, down);
    pPlayMF = old;
    cine_.SetPlayState(button, down ? 1 : 0);
}

// Bit count and modality of the sender are not used here: the window is applied to whatever image
// is shown.
void FullScreenViewer::SetWindowWidthCenter(float width, float center, int32_t, const String&) {
    p_.image->SetWindowWidthCenter(width, center);
    UpdateWindowText();
}

void FullScreenViewer::UpdateWindowText() {
    if (topTextShown_ && mFocus >= 1 && mFocus <= mScreenImages->Count())
        TopTextOf(*mScreenImages->Item(mFocus)).UpdateWindow(*p_.image);
}

void FullScreenViewer::SetTopTextLayout(const TopTextLayout& layout) {
    // Starts from an empty collection, so no line of an earlier layout remains. The new layout
    // appears when ShowTopText(true) next runs.
    cTopText = clsTTRecordColl();
    for (const TopTextLine& l : layout.Lines)
        cTopText.Add(l.rsTag, l.rsSection, l.rsPosition, l.rsCaption, l.rsOrvoField);
    cTopText.rsFontName = layout.rsFontName;
    cTopText.rsFontSize = layout.rsFontSize;
    cTopText.rsBold = layout.rsBold;
    cTopText.rsItalic = layout.rsItalic;
    cTopText.rsCharset = layout.rsCharset;
    cTopText.rsFontColor = layout.rsFontColor;
    cTopText.rsShadowColor = layout.rsShadowColor;
    cTopText.ID = layout.ID;
}

// The three values are kept twice because ShowTopText passes both the strings and mExamData to
// AddImage; the two sets must stay equal.
void FullScreenViewer::SetDataForViewer(const String& patientName, const String& examNumber, const String& examDate) {
    mPatientName = patientName, mExamNumber = examNumber, mExamDate = examDate;
    mExamData.PatientName = patientName;
    mExamData.ExamNumber = examNumber;
    mExamData.ExamDate = examDate;
}

void FullScreenViewer::HideTopText() {
    p_.image->SetShowTopText(false);
    // With this off, the cine and window updates leave the text alone.
    topTextShown_ = false;
}

void FullScreenViewer::BuildLevelWidthMenu() {
    if (mFocus < 1 || mFocus > mScreenImages->Count()) return;
    const clsImage& r = *mScreenImages->Item(mFocus);
    String modality;
    if (r.LargeFT() == kFtDicom) {
        const AttrValue v = p_.image->GetAttributeValue(dicomtag::Modality, 0);
        if (const auto* t = std::get_if<String>(&v)) modality = *t;
    }
    const int32_t bits = r.BitCount;
    // Another modality or bit count cuts both lists to one entry. ShowMe's reset forces this for a
    // new list, so entry 0 exists before it is written below.
    if (modality != mPresetModality || bits != mPresetBitCount) {
        mPresetWidth.assign(1, 0);
        mPresetCenter.assign(1, 0);
        mPresetBitCount = bits;
        mPresetModality = modality;
    }
    // Entry 0 is the image's own window. It is written on every call, since the focus may have
    // moved to an image of the same kind.
    mPresetWidth[0] = float(r.WindowWidth);
    mPresetCenter[0] = float(r.WindowCenter);
}

FullScreenPopup FullScreenViewer::PreparePopup() {
    FullScreenPopup m;
    ICell& image = *p_.image;
    m.fit = image.Stretch();
    const int32_t tool = image.ActiveTool();
    // The numbers are the menu items that PopupClick handles for the same tools; 0 marks none of
    // them.
    m.tool = tool == plkToolMagnifyingGlass ? 22 : tool == plkToolPan ? 26 : tool == plkToolContrast ? 28 : 0;
    m.showData = topTextShown_;
    if (mFocus >= 1 && mFocus <= mScreenImages->Count()) {
        const clsImage& r = *mScreenImages->Item(mFocus);
        const float w = image.WindowWidth(), c = image.WindowCenter();
        const bool fullWindow = w == kFullWindowWidth8Bit && c == kFullWindowCenter8Bit;
        // True when the cell shows the record's window, or when the record has none (both values
        // 0) and the cell shows the full 8-bit window.
        m.defaultWindow = (w == float(r.WindowWidth) && c == float(r.WindowCenter)) ||
                          (r.WindowWidth == 0 && r.WindowCenter == 0 && fullWindow);
        m.cwToSeries = mApplyCWToSeries;
        // Must come before presetsEnabled is read, as it can shorten the list.
        BuildLevelWidthMenu();
    }
    m.presetsEnabled = mPresetWidth.size() > 1;
    m.zoom = ZoomSubmenu(image.Zoom(), m.fit);
    return m;
}

void FullScreenViewer::PopupClick(int32_t item) {
    ICell& image = *p_.image;
    switch (item) {
    // The new state is worked out once from this form and sent as a value, so all forms end up
    // alike instead of each flipping its own.
    case 10: SetFullScreenProperty(*this, u"stretch", !image.Stretch()); break;
    case 22: SetFullScreenProperty(*this, u"toolchange", double(plkToolMagnifyingGlass)); break;
    case 26: SetFullScreenProperty(*this, u"toolchange", double(plkToolPan)); break;
    case 28: SetFullScreenProperty(*this, u"toolchange", double(plkToolContrast)); break;
    case 35:
        if (mFocus >= 1 && mFocus <= mScreenImages->Count()) {
            // Brings entry 0 up to date with the focused image before it is sent.
            BuildLevelWidthMenu();
            SetFullScreenProperty(*this, u"widthcenter", double(mPresetWidth[0]), double(mPresetCenter[0]));
        }
        break;
    case 45:
        mApplyCWToSeries = !mApplyCWToSeries;
        SetFullScreenProperty(*this, u"applycwtoseries", mApplyCWToSeries);
        break;
    case 50:
        mShowTopText = !topTextShown_;
        SetFullScreenProperty(*this, u"showtoptext", mShowTopText);
        // Read after the broadcast, which has by then updated topTextShown_ on this form as well.
        SettingsSet(kStoreUser, u"Forms\\FullScreen", u"ShowTopText", topTextShown_);
        mTopTextChanged = true;
        break;
    default: break;  // items without an action
    }
}

void FullScreenViewer::ZoomSubmenuClick(int32_t item) {
    const float z = ZoomSubmenuValue(item);
    // Items that stand for no zoom value give 0 or less and are passed over.
    if (z > 0) SetFullScreenProperty(*this, u"Zoom", double(z));
}

// Builds the text before making it visible. topTextShown_ records what is on screen, while
// mShowTopText tells RefreshImage whether the next image gets its text.
void FullScreenViewer::ShowTopText(bool on) {
    if (on && mFocus >= 1 && mFocus <= mScreenImages->Count()) {
        clsImage& r = *mScreenImages->Item(mFocus);
        clsTopTextColl& text = TopTextOf(r);
        text.TTrec.AddColl(cTopText);
        text.AddImage(*p_.image, mPatientName, mExamNumber, mExamDate, r, mTopTextID, mExamData, p_.patient);
    }
    p_.image->SetShowTopText(on);
    p_.image->SetCaliperVisible(on);
    topTextShown_ = on;
}

void FullScreenViewer::KeyDown(int16_t& keyCode, int16_t) {
    switch (keyCode) {
    case kAdd:
    case kSubtract: {
        ICell& image = *p_.image;
        // A stretched image has no zoom step to start from. Stretch goes off, with pIgnoreZoom set
        // around the switch, and the zoom is set to the fitting value, so the step starts from
        // about the size on screen.
        if (image.Stretch()) {
            pIgnoreZoom = true;
            image.SetStretch(false);
            pIgnoreZoom = false;
            image.SetZoom(float(FittingZoom(fitWidth, fitHeight, image.ImageWidth(), image.ImageHeight())));
        }
        // The result is sent as a finished zoom value, so all forms take this form's zoom,
        // whatever theirs was.
        SetFullScreenProperty(*this, u"zoom", ZoomStepValue(image.Zoom(), keyCode == kAdd ? 1 : 2, 1));
        break;
    }
    case kPageUp: ShowPreviousImage(); break;
    case kPageDown: ShowNextImage(); break;
    case kSpace:
        // Space toggles cine when its navigation is visible, otherwise a visible player.
        if (cine_.NavigationVisible()) PressPlay(!cine_.Playing());
        else if (p_.player && p_.player->Visible()) ToggleMediaPlay(*p_.player);
        break;
    case kEscape: Close(); break;
    case kLeft:
    case kRight:
    case kUp:
    case kDown:
    case kHome:
    case kEnd: {
        if (cine_.NavigationVisible()) {
            int32_t k = keyCode;
            cine_.NavigationKey(k);
            // Whatever NavigationKey leaves in k goes back to the caller, so a key changed there
            // counts as changed outside too.
            keyCode = int16_t(k);
        } else if (p_.player && p_.player->Visible()) {
            SendMediaPlayerCode(*p_.player, keyCode);
        }
        break;
    }
    default: break;
    }
}

void FullScreenViewer::KeyUp(int16_t keyCode) {
    int16_t k = 0;
    switch (keyCode) {
    // The volume keys act as Left and Right. KeyDown may write to its argument, so a local
    // variable is passed.
    case kVolumeDown: k = kLeft, KeyDown(k, 0); break;
    case kVolumeUp: k = kRight, KeyDown(k, 0); break;
    case kNextTrack: ShowNextImage(); break;
    case kPrevTrack: ShowPreviousImage(); break;
    case kMediaStop: SetFullScreenProperty(*this, u"playstopmf", 1.0, true); break;
    case kMediaPlay: SetFullScreenProperty(*this, u"playstopmf", cine_.Playing() ? 1.0 : 0.0, true); break;
    default: break;
    }
}

// The sign gives the direction and at most one loop runs: 2 moves two images on, -2 two back.
// Steps past either end just beep.
void FullScreenViewer::Wheel(int16_t shift, int32_t delta) {
    const int32_t steps = WheelImageSteps(shift, delta);
    for (int32_t i = 0; i < steps; ++i) ShowNextImage();
    for (int32_t i = 0; i < -steps; ++i) ShowPreviousImage();
}

// False means the close is being held, not refused: ShowMedia or PlayerReadyStateChange calls
// again later. A second call after closing returns true and does nothing.
bool FullScreenViewer::Close() {
    if (closed_) return true;
    const bool playerVisible = p_.player && p_.player->Visible();
    if (!handshake_.RequestClose(playerVisible)) return false;
    // Set before the player is stopped, so a call that comes back in from there ends at the test
    // above.
    closed_ = true;
    if (p_.player) {
        p_.player->Stop();
        p_.player->SetVisible(false);
    }
    p_.image->SetVisible(false);
    if (mFocus >= 1 && mFocus <= mScreenImages->Count() && p_.selectInExam)
        p_.selectInExam(mScreenImages->Item(mFocus)->ExamID, mScreenImages->Item(mFocus)->ID());
    ReleaseFrames();
    // Comes last, so no member is used once the form has been told to unload.
    if (p_.unload) p_.unload();
    return true;
}

void FullScreenViewer::PlayerReadyStateChange(int32_t state) {
    // True means a held close is now due.
    if (handshake_.ReadyStateChange(state)) Close();
}

void FullScreenViewer::ReleaseFrames() { cine_.End(); }

}  // namespace orvoview::viewer
