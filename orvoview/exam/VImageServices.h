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

// The same services, their wrapper made only when a reader first needs it
// (an exam list that reads no thumbnail and no attribute makes none).
class LazyImageServices final : public ImageServices {
public:
    String SaveThumbnailFromLarge(const String& file, int32_t fileType, int32_t id) override {
        return get().SaveThumbnailFromLarge(file, fileType, id);
    }
    ImageAttributes LoadAttributes(const String& file) override { return get().LoadAttributes(file); }

private:
    ImageServices& get() {
        if (!services_) services_ = std::make_unique<VImageServices>();
        return *services_;
    }
    std::unique_ptr<VImageServices> services_;
};

}  // namespace orvoview
