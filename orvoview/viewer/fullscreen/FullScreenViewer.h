// The full-screen viewer's behaviour behind the form (frmFullScreen): which
// images it shows, one at a time as media, multi-frame cine or a single
// image; navigation; keys, media keys and the Ctrl+wheel; the close that
// waits for a player still opening its file. Every display change goes
// through the broadcast (FullScreenProperty.h), this form included.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "orvoview/exam/TopTextFile.h"
#include "orvoview/records/clsExam.h"
#include "orvoview/records/clsImages.h"
#include "orvoview/records/clsPatient.h"
#include "orvoview/viewer/engine/clsTTRecordColl.h"
#include "orvoview/viewer/fullscreen/FullScreenCine.h"
#include "orvoview/viewer/fullscreen/FullScreenMedia.h"
#include "orvoview/viewer/fullscreen/FullScreenProperty.h"
#include "orvoview/viewer/fullscreen/FullScreenZoom.h"

namespace orvoview::viewer {

struct FullScreenViewerParts {
    ICell* image = nullptr;  // VImage1
    IImageDecoder* decoder = nullptr;
    clsCacheColl* cache = nullptr;
    ISlider* slider = nullptr;
    ITimer* timer = nullptr;
    IClock* clock = nullptr;
    IFullScreenPlayer* player = nullptr;
    IAlbum* album = nullptr;  // null: the form has none
    String cdFolder;          // media must lie inside it
    // Transfer Syntax UID of a DICOM file ("" when unreadable).
    std::function<String(const clsImage&)> transferSyntax;
    // The record's calibration onto the control (the measuring tools' rule).
    std::function<void(ICell&, clsImage&)> applyCalibration;
    std::function<void(bool visible)> showNavigation;
    // The album at the right edge: shown with the images when several were selected.
    std::function<void(bool visible)> showAlbum;  // the bar of play, stop and the frame slider
    // Presses play (0) or stop (1) on the bar; the host's button clicks are
    // not broadcast while pPlayMF is raised.
    std::function<void(int32_t button, bool down)> setPlayButton;
    std::function<void()> beep;
    // A failure while showing an image or opening a clip: the error number and its description.
    std::function<void(long number, const String& description)> showError;
    std::function<void(int32_t examID, int32_t imageID)> selectInExam;  // the exam window's album on close
    std::function<void()> unload;                                       // the form goes away
    const clsPatient* patient = nullptr;  // the exam list's patient, for the overlay's patient fields
};

// The image popup's marks, computed at each mouse down that opens it.
struct FullScreenPopup {
    bool fit = false;             // item 10
    int32_t tool = 0;             // 22, 26 or 28 carries the mark; 0 none
    bool defaultWindow = false;   // item 35: the image shows its stored window
    bool cwToSeries = false;      // item 45
    bool showData = false;        // item 50
    bool presetsEnabled = false;  // item 40: fewer than two presets
    ZoomSubmenuMarks zoom;
};

class FullScreenViewer : public IFullScreenForm {
public:
    explicit FullScreenViewer(const FullScreenViewerParts& parts);
    ~FullScreenViewer() override;

    // images: the caller's; copies are shown. n: position of the image to show first.
    void ShowMe(const clsImages& images, int32_t n, int32_t onMonitor, bool showTopText);
    void ShowNextImage();
    void ShowPreviousImage();
    // KeyCode becomes 0 where a key is consumed.
    void KeyDown(int16_t& keyCode, int16_t shift);
    void KeyUp(int16_t keyCode);
    void Wheel(int16_t shift, int32_t delta);
    // Esc and double clicks. False while the close waits for the player.
    bool Close();
    void PlayerReadyStateChange(int32_t state);
    // The play and stop buttons, as their clicks broadcast them.
    void PressPlay(bool play);
    void PlayButtonClick(int32_t button, bool down);
    // The user pressed or dragged the frame slider: cine stops as the stop button stops it.
    void SliderTouched() { StopCineByButton(); }
    // A key on the slider: arrows, Home and End stop cine; Up goes to the first frame,
    // Down to the last (keyCode becomes 0 where the key is consumed).
    void SliderKey(int16_t& keyCode);
    // Image popup (items of mnuZoom and its zoom submenu).
    FullScreenPopup PreparePopup();
    void PopupClick(int32_t item);
    void ZoomSubmenuClick(int32_t item);
    bool TopTextShown() const { return topTextShown_; }
    bool TopTextChanged() const { return mTopTextChanged; }
    float PresetWidth(int32_t i) const { return i >= 0 && size_t(i) < mPresetWidth.size() ? mPresetWidth[i] : 0; }
    float PresetCenter(int32_t i) const { return i >= 0 && size_t(i) < mPresetCenter.size() ? mPresetCenter[i] : 0; }
    // Ends cine and frees the cached frames (query-unload).
    void ReleaseFrames();
    void SetCdFolder(const String& folder) { p_.cdFolder = folder; }
    // The exam window's overlay layout and exam header, before ShowMe.
    void SetTopTextLayout(const TopTextLayout& layout);
    void SetDataForViewer(const String& patientName, const String& examNumber, const String& examDate);

    // IFullScreenForm.
    ICell& Image() override { return *p_.image; }
    void SetIgnoreZoom(bool on) override { pIgnoreZoom = on; }
    void FireTimer() override { cine_.FireTimer(); }
    void SetPlayStopMultiFrame(int32_t button, bool down) override;
    void RefreshImage(int32_t focus) override;
    void SetWindowWidthCenter(float width, float center, int32_t bitCount, const String& modality) override;
    void ShowTopText(bool on) override;
    void HideTopText() override;
    void ApplyCWToSeries(bool on) override { mApplyCWToSeries = on; }
    int32_t PresetBitCount() override { return mPresetBitCount; }
    String PresetModality() override { return mPresetModality; }

    FullScreenCine& Cine() { return cine_; }
    const clsImages& Images() const { return *mScreenImages; }
    std::shared_ptr<clsImages> SharedImages() const { return mScreenImages; }  // the album shows the same list
    int32_t Focus() const { return mFocus; }
    bool AlbumMode() const { return mAlbumMode; }
    bool MediaShown() const { return media_; }
    bool Closed() const { return closed_; }
    MediaCloseHandshake& Handshake() { return handshake_; }

    bool pIgnoreZoom = false;
    bool pPlayMF = false;                // play/stop buttons being set from a broadcast
    double fitWidth = 0, fitHeight = 0;  // the image control's size in pixels (the form's layout)
    bool mApplyCWToSeries = false;
    bool mShowTopText = false;
    int32_t mPresetBitCount = -1;
    String mPresetModality;

private:
    bool IsMedia(const clsImage& r, bool& mpeg2Dicom);
    void ShowMedia(clsImage& r, bool mpeg2Dicom);
    void LeaveMedia();
    void ApplyWindow(clsImage& r, bool keep, float width, float center);
    void MoveImageBy(int32_t delta);
    void StopCineByButton();
    void BuildLevelWidthMenu();

    FullScreenViewerParts p_;
    FullScreenCine cine_;
    MediaCloseHandshake handshake_;
    std::shared_ptr<clsImages> mScreenImages = std::make_shared<clsImages>();
    int32_t mFocus = 1;
    bool mAlbumMode = false;
    bool media_ = false;
    bool closed_ = false;
    bool topTextShown_ = false;
    bool mTopTextChanged = false;
    std::vector<float> mPresetWidth{0}, mPresetCenter{0};
    clsTTRecordColl cTopText;
    clsExam mExamData;
    String mPatientName, mExamNumber, mExamDate;
    int32_t mTopTextID = 0;
    void UpdateWindowText();
};

}  // namespace orvoview::viewer
