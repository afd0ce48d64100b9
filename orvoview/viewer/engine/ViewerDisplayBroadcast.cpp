// The view property broadcast: a change in one viewer window reaches the
// open viewer windows, in opening order, through typed calls. A receiver's
// failure is reported and the walk goes on; the echo flags set around a
// change in a receiver are cleared on every exit.
#include <algorithm>

#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "orvoview/viewer/engine/ViewerDisplay.h"
#include "orvoview/viewer/engine/ViewerDisplayValues.h"
#include "orvoview/viewer/engine/ViewerGrid.h"
#include "orvoview/viewer/engine/frmView.h"
#include "platform/forms/core/Strings.h"

namespace orvoview::viewer {

namespace {

// The error reporter: the error box, which also logs.
void ReportFailure() {
    ShowError(u"");
    // Clears the error state once it is shown, so the next receiver in the walk starts without the
    // old error.
    orvo::forms::Err().Clear();
}

bool IsOneOf(const String& key, std::initializer_list<const char16_t*> keys) {
    return std::any_of(keys.begin(), keys.end(), [&](const char16_t* k) { return key == k; });
}

}  // namespace

// A window knows its tag only through the registry, where it is found by its own address. Without
// a registry, or when it is not listed, the tag is empty.
String ViewerDisplay::OwnTag() const {
    if (!state_.parts_.viewers) return {};
    for (const IViewerRegistry::Window& w : state_.parts_.viewers->OpenViewers())
        if (w.view == &view_) return w.tag;
    return {};
}

// Runs in two stages. The first collects what depends on the sender: series S and bit count B of
// the cell at Index, the scope, and a copy of the window list. The second walks that copy and lets
// Receive act in each window that passes the filters. Index is a reference and may come back as 0
// after a pan.
void ViewerDisplay::SetProperty(const String& prop, int16_t& Index, const PropertyValue& Value,
                                const PropertyValue& Value2, const PropertyValue& Value3,
                                const PropertyValue& ForFormTag) {
    const String key = orvo::forms::LCase(prop);
    int32_t S = 0, B = 0, option = kSeries;
    String senderTag;
    std::vector<IViewerRegistry::Window> windows;
    // If collecting the sender's data fails, the failure is reported and no window receives the
    // key, because S, B and the window list might be half filled.
    const bool sent = orvo::forms::Trap([&] {
        if (Index != 0) {
            ICell* cell = ImageCell(Index);
            // With an Index but no image in that cell, S is -1; with Index 0 it stays 0. Receivers
            // get S as the series to act on, so the two cases stay distinct.
            S = cell ? RecordOf(*cell).SeriesNumber : -1;
            B = cell ? cell->ImageBitCount() : 0;
            // The panned cell pans again with the others.
            if (key == u"pan" && !IsMissing(Value3) && ToDouble(Value3) == 1 && cell) Index = 0;
        }
        option = Option();
        if (state_.parts_.viewers) {
            // The walk uses this copy, so a receiver that opens or closes windows cannot disturb
            // the iteration.
            windows = state_.parts_.viewers->OpenViewers();
            senderTag = OwnTag();
        } else {
            // Without a registry the window is its own single receiver. Its tag is empty like
            // senderTag, so it counts as the sender's group.
            windows.push_back({&view_, {}, &view_});
        }
    });
    if (!sent) return ReportFailure();

    if (key == u"tool" && mSettingTool) return;  // started by this window's own SetActiveTool
    if (key == u"filtermeasure") return;         // the joined texts are never used
    // With kSelected a change stays among windows that carry the sender's tag, except for the keys
    // in everywhere-going set below.
    const bool wide = option == kAll || option == kSeries;
    const bool everyWindow = IsOneOf(key, {u"optall", u"tool", u"showtoptext"});
    // With kSelected these keys do not walk the windows at all: the sender handles them once and
    // the method returns.
    const bool selectedKey = IsOneOf(key, {u"grayleveldefault", u"reloadallimage", u"lutparameter", u"widthcenter"});
    const String forTag = IsMissing(ForFormTag) ? String() : ToText(ForFormTag);

    for (const IViewerRegistry::Window& w : windows) {
        frmView* target = w.view;
        if (!target) continue;
        // A window closed by an earlier receiver is passed over.
        if (state_.parts_.viewers && target != &view_) {
            const auto open = state_.parts_.viewers->OpenViewers();
            if (std::none_of(open.begin(), open.end(), [&](const auto& o) { return o.view == target; })) continue;
        }
        // Windows with equal tags form one group, so this holds for the sender itself and for
        // other windows sharing its tag.
        const bool same = w.tag == senderTag;
        if (!(same || wide || everyWindow)) continue;
        if (selectedKey && option == kSelected) {
            // The sender alone, with its own cell, once.
            if (!orvo::forms::Trap([&] {
                    if (key == u"grayleveldefault") {
                        SetDefaultGrayLevel(0);
                    } else if (key == u"reloadallimage") {
                        ReloadAllImages(0);
                    } else if (key == u"lutparameter") {
                        ActionToAll(vaLut, Index, ToLong(Value2), 0, B, S, ToSingle(Value));
                    } else {
                        // Index is passed unchanged here, while B and S travel along as the source
                        // image's bit count and series.
                        ActionToAll(vaWidthCenter, Index, ToLong(Value), ToLong(Value2), B, S, 0);
                    }
                }))
                ReportFailure();
            return;
        }
        if (!IsMissing(ForFormTag) && key == u"refreshoverlay" && w.tag != forTag) continue;
        // A cell number means something only within the sender's group. Other groups, and calls
        // aimed at one tag, get 0 and so name no particular cell.
        const int16_t idx = same && IsMissing(ForFormTag) ? Index : int16_t(0);
        if (!orvo::forms::Trap([&] { Receive(*target, key, idx, same, Value, Value2, Value3, S, B, senderTag); }))
            ReportFailure();
    }
}

// Runs on the sender, with the receiver reached through to. Unqualified members such as Option(),
// pSynchroLevelWidth and state_ are therefore the sender's, and those behind to are the
// receiver's. A key that no branch matches does nothing.
void ViewerDisplay::Receive(frmView& target, const String& key, int16_t idx, bool sameGroup, const PropertyValue& Value,
                            const PropertyValue& Value2, const PropertyValue& Value3, int32_t S, int32_t B,
                            const String& senderTag) {
    ViewerDisplay& to = target.Display();
    if (key == u"optall") {
        if (sameGroup || !to.state_.parts_.optAll) return;
        // Selecting the option by code would look like a user's choice; the receiver's flag marks
        // it as an echo until the scope ends.
        FlagScope quiet(to.state_.pDoNotSendEvent);
        to.state_.parts_.optAll->Select(ToInteger(Value));
    } else if (key == u"grayleveldefault") {
        to.SetDefaultGrayLevel(S);
    } else if (key == u"reloadallimage") {
        to.ReloadAllImages(S);
    } else if (key == u"labeler") {
        to.SetActiveTool(kButtonLabeler, plkToolLabeler);
        ICell* first = to.state_.Cell(1);
        const String text = to.state_.cView ? to.state_.cView->LabelerText() : String();
        // Cell 1 stands for the whole window here: when it already has the view's text, neither
        // the broadcast to the cells nor LoadLabeler runs.
        if (first && first->LabelerText() != text) {
            first->SetLabelerText(text);
            to.ActionToAll(vaLabelerText, 0, 0, 0, 0, 0, 0);
            target.LoadLabeler();
        }
    } else if (key == u"zoom") {
        to.ActionToAll(vaZoom, 0, ToLong(Value), ToLong(Value2), ToDouble(Value3), S, 0);
    } else if (key == u"stretch") {
        to.ActionToAll(vaStretch, 0, 0, 0, 0, S, 0);
    } else if (key == u"pan") {
        to.ActionToAll(vaPan, idx, ToLong(Value), ToLong(Value2), 0, S, 0);
    } else if (key == u"showzoom") {
        to.ActionToAll(vaZoomCaption, 0, 0, 0, ToDouble(Value), 0, 0);
    } else if (key == u"cmdmove") {
        target.Grid().CMDMoveImage(ToInteger(Value));
    } else if (key == u"checkseries") {
        // Starts a round trip: the receiver looks through its own images of this series and sends
        // its changed overlays back to the windows tagged senderTag. The sender's own group is
        // left out.
        if (!sameGroup) to.CheckSeriesForForm(ToLong(Value), senderTag);
    } else if (key == u"refreshoverlay") {
        target.RefreshOverlay2(idx, ToLong(Value), ToObjects(Value2), ToLong(Value3));
    } else if (key == u"showtoolbar") {
        // The position comes from the sender's state, so the receiver's toolbar takes the sender's
        // place as well as its visibility.
        target.SetToolPosition(state_.mToolPosition, ToBool(Value));
    } else if (key == u"tool") {
        to.SetActiveTool(ToInteger(Value2), ToLong(Value));
    } else if (key == u"lutparameter" || key == u"widthcenter") {
        // Another group follows only when the sender shares with all.
        if (!sameGroup && Option() != kAll && !pSynchroLevelWidth) return;
        if (key == u"lutparameter") {
            to.ActionToAll(vaLut, idx, ToLong(Value2), 0, B, S, ToSingle(Value));
        } else {
            to.ActionToAll(vaWidthCenter, idx, ToLong(Value), ToLong(Value2), B, S, 0);
            to.ShowLevelWidth();
        }
    } else if (key == u"showtoptext") {
        FlagScope quiet(to.state_.pDoNotSendEvent);
        to.ActionToAll(vaTopText, 0, 0, 0, ToDouble(Value), 0, 0);
    }
}

// The flag must be up before the toolbar button is set, because setting it can lead back into
// SetProperty with "tool", which returns while the flag is up.
void ViewerDisplay::SetActiveTool(int16_t Index, int32_t Value) {
    FlagScope setting(mSettingTool);  // the button's own "tool" broadcast goes nowhere
    mPressedButton = Index;
    if (IToolbar* toolbar = state_.parts_.toolbar) toolbar->SetValue(Index, true);
    ActionToAll(vaTool, 0, Value, 0, 0, 0, 0);
    // The ROI and calibration buttons count as pressed but leave the current tool alone. Select
    // becomes the current tool without becoming the last one: after labeler and then select,
    // mToolButton is select and mLastToolButton is still labeler.
    if (Index != kButtonRoi && Index != kButtonCalibration) {
        mToolButton = Index;
        if (Index != kButtonSelect) mLastToolButton = Index;
    }
}

// Sends the changed overlays of one series to the windows tagged frmTag, one "refreshoverlay" per
// record.
void ViewerDisplay::CheckSeriesForForm(int32_t SeriesNumber, const String& frmTag) {
    clsImages& images = *state_.mImage;
    const int32_t first = images.GetIndexForSeries(SeriesNumber, 0);
    // Index 0 means this window has no image of the series, as records count from 1.
    if (!first) return;
    // Must come before the loop: it has the cells store their overlays, and the loop reads
    // DirtyOverlay and Overlay from the records.
    ActionToAll(vaStoreOverlays, 0, 0, 0, 0, 0, 0);
    for (int32_t k = first; k <= images.Count(); ++k) {
        const clsImage& record = *images.Item(k);
        // Relies on the records of a series standing next to each other; the first one of another
        // series ends the search.
        if (record.SeriesNumber != SeriesNumber) break;
        if (!record.DirtyOverlay) continue;
        int16_t none = 0;
        // The ID identifies the image for the receiver, since index 0 names no cell. This call
        // walks its own copy of the window list, so it can run inside the walk that led here.
        SetProperty(u"refreshoverlay", none, double(record.ID()), record.Overlay, double(record.CalibrationID), frmTag);
    }
}

// Index 0 sends the key without a source cell, so the series travels in Value and not in S.
void ViewerDisplay::CheckSeries(int32_t SeriesNumber) {
    int16_t none = 0;
    SetProperty(u"checkseries", none, double(SeriesNumber));
}

}  // namespace orvoview::viewer
