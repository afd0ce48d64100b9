// One entry of a viewer's frame and image cache: a decoded bitmap, its
// bitmap information, the attribute list that goes with it and the
// processing steps applied to it. While in the cache the entry alone owns
// the two handles; only clsCacheColl::FreeImage deletes them.
#pragma once

#include <cstdint>

#include "orvoview/records/clsMontageAction.h"
#include "orvoview/viewer/engine/ICell.h"

namespace orvoview::viewer {

class clsCache {
public:
    Handle hBitmap = 0;      // 0: not decoded yet, or freed
    Handle hAttributes = 0;  // 0: none
    clsMontageAction Action;

    const BitInfo& GetBitInfo() const { return bitInfo_; }
    void SetBitInfo(const BitInfo& bi) { bitInfo_ = bi; }

    // Bookkeeping of the cache's limit.
    int64_t PixelBytes = 0;  // size of the decoded pixels, 0 when unknown
    uint64_t LastShown = 0;  // lend counter value when last lent
    bool Processed = false;  // holds a processed image: never evicted

private:
    BitInfo bitInfo_;
};

}  // namespace orvoview::viewer
