// A viewing protocol: start presets of a viewer window. This system has no
// protocol store; every window uses the default protocol that
// clsView::LoadProtocols builds from the viewer settings.
#pragma once

#include <cstdint>

#include "platform/forms/core/Err.h"

namespace orvoview::viewer {

using orvo::forms::String;

struct clsProtocol {
    int32_t ProtocolID = 0;
    String ProtocolName;
    int16_t x = 0;  // cell columns of the first grid
    int16_t Y = 0;  // cell rows
    int32_t DTool = 0;
    float zoom = 0;  // start zoom in percent; 0 none
    int32_t ww = 0;  // start window; 0 none
    int32_t wc = 0;
    bool TopText = false;
    int32_t Sharpness = 0;
    float FPS = 0;
    int16_t Selection = 0;
    int16_t Toolbar = 0;  // bits: 1 shown, 2 auto-hide, 4 top (else bottom)
    bool ReferenceLine = false;
    bool PanOutside = false;
    bool ImageBoxesRecognized = false;
    bool HideImagesAlbum = false;
    int32_t ExamTypeID = 0;
    String ExamType;
    String modality;
    int32_t UserID = 0;

    // The XML form is not read in this system: setting it only keeps the text.
    const String& xml() const { return xml_; }
    void SetXml(const String& text) { xml_ = text; }

private:
    String xml_;
};

}  // namespace orvoview::viewer
