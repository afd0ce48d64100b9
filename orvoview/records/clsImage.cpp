/*
 * Gives an image record its sub-objects on demand, measures its files and frees its bitmap memory
 * when the record goes.
 */
#include "orvoview/records/clsImage.h"

#include <sys/stat.h>

#include "platform/forms/core/Strings.h"
#include "platform/win32/winbase.h"

namespace orvoview {

clsImage::clsImage() { ResetChecks(); }

clsImage::~clsImage() {
    if (Dib != 0) GlobalFree(Dib);
    Dib = 0;
}

// Fills the slot at the first call only, so a reference handed out earlier stays valid as long as
// the record lives.
template <class T>
static T& made(std::unique_ptr<T>& slot) {
    if (!slot) slot = std::make_unique<T>();
    return *slot;
}

clsCalibration& clsImage::Calibration() { return made(calibration_); }
clsMontageAction& clsImage::Action() { return made(action_); }
clsImageExtra& clsImage::DA() { return made(da_); }
clsTopTextColl& clsImage::TopText() { return made(topText_); }

bool clsImage::LargeNotExist() {
    ChackForImageExistLarge();
    return largeMissing_;
}

bool clsImage::SmallNotExist() {
    ChackForImageExistSmall();
    return smallMissing_;
}

void clsImage::CalculateFileSize() {
    ChackForImageExistLarge();
    ChackForImageExistSmall();
    LargeSize = FileLength(FileName).value_or(0);
    SmallSize = FileLength(Thumbnail).value_or(0);
}

void clsImage::InitText(const String& sCode, const String& sComment) {
    code_ = sCode;
    comment_ = sComment;
    // Loading text is no edit: SetCode and SetComment set this flag, InitText clears it.
    textChanged_ = false;
}

std::optional<int64_t> FileLength(const String& path) {
    struct stat st {};
    // stat also succeeds on a folder, so the S_ISREG test keeps a folder's size from passing as a
    // file length.
    if (path.empty() || stat(orvo::forms::ToUtf8(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<int64_t>(st.st_size);
}

}  // namespace orvoview
