// Drawing objects shared between cells and viewer windows: after every
// object change a window sends the cell's objects (the control's exchange
// bytes) to every open viewer window. The sending window reloads its other
// cells that show the image; every other window reloads all its cells of the
// image and takes the objects (and a calibration) into its records.
#pragma once

#include <cstdint>
#include <vector>

#include "orvoview/records/clsCalibration.h"
#include "orvoview/records/clsImage.h"

namespace orvoview::viewer {

class ObjectEventsWindow;

class OverlayShare {
public:
    // Registers the window as a receiver until destroyed.
    explicit OverlayShare(ObjectEventsWindow& window);
    ~OverlayShare();
    OverlayShare(const OverlayShare&) = delete;
    OverlayShare& operator=(const OverlayShare&) = delete;

    // Sends cell Index's objects; CalibrationID 0 leaves the receivers' calibration alone.
    void ShareOverlay(int16_t Index, int32_t CalibrationID);
    // Index: the sending cell in the sending window, 0 in any other window.
    // calibration: the sender's record's values for CalibrationID (receivers'
    // records are copies of their own and would otherwise keep none).
    void RefreshOverlay2(int16_t Index, int32_t ImageID, const ByteVariant& Overlay, int32_t CalibrationID,
                         const clsCalibration* calibration = nullptr);

    // The open windows, in the order they opened.
    static const std::vector<OverlayShare*>& Receivers();

private:
    ObjectEventsWindow& w_;
};

}  // namespace orvoview::viewer
