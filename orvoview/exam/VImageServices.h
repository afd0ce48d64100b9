// The exam readers' image services served by the imaging control wrapper:
// thumbnails made from image files and the attributes of DICOM files.
#pragma once

#include <memory>

#include "orvoview/exam/ExamHost.h"

namespace orvoview {

class clsVImage;

class VImageServices : public ImageServices {
public:
    VImageServices();  // one wrapper for the readers' whole run
    ~VImageServices() override;
    String SaveThumbnailFromLarge(const String& file, int32_t fileType, int32_t id) override;
    // Raises the control's error when the file cannot be read.
    ImageAttributes LoadAttributes(const String& file) override;

private:
    std::unique_ptr<clsVImage> image_;
};

}  // namespace orvoview
