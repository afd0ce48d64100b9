// The off-screen decoder of a viewer window (the image-record wrapper's
// hidden control): decodes a record into its own View, or loads a record's
// file straight into a cell. A missing or unreadable file gives the
// no-picture image; the result says whether the file itself loaded.
#pragma once

#include <vector>

#include "orvoview/viewer/engine/ICell.h"

namespace orvoview::viewer {

class IImageDecoder {
public:
    virtual ~IImageDecoder() = default;
    virtual ICell& View() = 0;
    virtual bool LoadImage(clsImage& image) = 0;
    virtual bool LoadImageTo(ICell& cell, clsImage& image, bool thumbnail) = 0;
    // Modality (0008,0060) of a DICOM record; empty for any other file.
    virtual String GetModality2(const clsImage& image) = 0;
    // The records' files LoadImage is likely to be asked for next, in that
    // order, decoded meanwhile where the decoder can (they replace the ones
    // named before); LoadImage gives the same image either way.
    virtual void ReadAhead(const std::vector<String>& /*fileNames*/) {}
};

}  // namespace orvoview::viewer
