// What the overlay-text part of the viewer window takes from the form: the
// localizer object and its popup menu, the series caption button, the
// series album and the font metrics of the form.
#pragma once

#include <cstdint>

#include "orvoview/records/clsPatient.h"
#include "orvoview/viewer/engine/ViewerServices.h"

namespace orvoview::viewer {

// mnuLocalizer: fixed items 10, 15, 20, 30, 99; localizer items from 100, loaded at run time.
class ILocalizerMenu {
public:
    virtual ~ILocalizerMenu() = default;
    virtual int32_t Count() = 0;  // loaded items, the five fixed ones included
    virtual void Load(int32_t index) = 0;
    virtual void Unload(int32_t index) = 0;
    virtual void SetCaption(int32_t index, const String& caption) = 0;
    virtual void SetTag(int32_t index, const String& tag) = 0;
    virtual void SetVisible(int32_t index, bool visible) = 0;
    virtual void SetChecked(int32_t index, bool checked) = 0;
    virtual void Popup() = 0;  // mnuLocalizerM at the mouse, right-button flag
};

// A button whose caption the window writes (pbMain(53), the series caption).
class ICaptionButton {
public:
    virtual ~ICaptionButton() = default;
    virtual void SetCaption(const String& caption) = 0;
};

// The series album VAlbum2.
class ISeriesAlbum {
public:
    virtual ~ISeriesAlbum() = default;
    virtual bool Visible() = 0;
    virtual void SelectOneImageByID(int32_t id) = 0;
    virtual void SelectOneImageBySeries(int32_t seriesNumber, int32_t examID) = 0;
    virtual void ShowFocus() = 0;
};

struct TopTextParts {
    IScout* scout = nullptr;  // null: no localizer geometry
    ILocalizerMenu* localizerMenu = nullptr;
    ITextMeasure* measure = nullptr;  // the viewer form's font
    ICaptionButton* seriesCaption = nullptr;
    ISeriesAlbum* seriesAlbum = nullptr;
    const clsPatient* patient = nullptr;  // the exam list's patient, for the patient fields
};

}  // namespace orvoview::viewer
