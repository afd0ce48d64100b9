// The viewer's settings object: the options of section "Forms\View" of the
// per-user store, many keyed by the modality code of the view ("CT" +
// "ShowTopText"; the bare name without a modality), the window's current
// viewing protocol, and the choice of a new view's images. One per viewer
// window, plus the program's global instance (never given a modality).
#pragma once

#include <cstdint>
#include <memory>

#include "orvoview/records/clsImages.h"
#include "orvoview/viewer/engine/IImageDecoder.h"
#include "orvoview/viewer/engine/clsProtocols.h"

namespace orvoview::viewer {

inline const String kViewSection = u"Forms\\View";

class clsView {
public:
    clsView();  // loads the bare keys

    bool ScoutShowAllLines = false;
    int32_t vBackColor = 0, vBackColorDown = 0, vForeColor = 0, vBorderColor = 0, vFocusColor = 0;
    int32_t ToolColor = 2;
    int32_t ToolWidth = 1;
    bool ShowTopText = true;
    int16_t ZoomIndex = 7;
    int16_t ZoomIndexAVI = 3;
    bool ToolVisible = true;
    int16_t ToolPosition = 2;
    bool ToolAutoHide = false;
    int16_t ViewNumX = 2;
    int16_t ViewNumY = 2;
    float FPS = 25;
    String mModality;
    int16_t Selection = 2;
    int16_t AS_ShowSeriesGroup = 1;
    bool AS_HideIfImageCount = true;
    bool AS_HideForModality = false;
    int16_t AS_ImagesCountLarge = 20;
    int16_t AS_MaxImagesHoriz = 3;
    int32_t DefProtocolID = -1;
    // Our addition: the frame cache's limit in MiB of decoded pixels (bare key
    // "CacheLimitMB", default 64; read only, never written by Store). Each
    // viewer window has its own cache, and a slice decodes again in about the
    // time of a paint, so a larger default buys little.
    int32_t CacheLimitMB = 64;

    // The global instance only: the last localizer calculation.
    int32_t ScoutEID = 0;
    std::shared_ptr<clsImages> ScoutImages;
    std::shared_ptr<void> ScoutObj;

    // A stored value that is not a number, or a count below 1, loads its default.
    void Load();
    void Store();
    void StoreColor();
    // The first image decides the modality for the life of the object; every call reloads.
    String SetModality(const clsImage& cImage, IImageDecoder& decoder);
    String PrefixedKey(const String& name) const { return mModality + name; }

    // Machine-wide "LabelerText", read once.
    String LabelerText();
    void SetLabelerText(const String& text);

    // Protocols.
    clsProtocol& Protocol();
    clsProtocols& Protocols();
    void LoadProtocols(int32_t ExamTypeID, const String& ExamType, int32_t DefaultProtocolID);
    void SaveDefaultProtocol(int32_t etID);
    void ReadDefaultProtocolID(int32_t etID);
    bool ProtocolExist(int32_t NewProtocolID);
    bool ChangeDefaultProtocol(int32_t DefaultProtocolID);
    bool ChangeDefaultProtocolByName(const String& sName);

    // A view's images: copies of the images of the start image's kind.
    // n is the 1-based position of the start image in cImage (out of range: 1).
    void GetImages(clsImages& mImage, const clsImages& cImage, int32_t NewSeries, int32_t n);
    void DuplicateImages(clsImages& mImage, const clsImages& cImage);

private:
    ProtocolPtr protocol_;
    std::unique_ptr<clsProtocols> protocols_;
    String labelerText_;
};

}  // namespace orvoview::viewer
