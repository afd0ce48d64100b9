// The files a viewer is likely to show next (the next slice of the stack it
// steps through, the first slices of a window about to open), decoded on a
// thread of their own while the user looks at this one. Load takes a result
// when it asks for the same file, unchanged since; anything else loads as
// before. Single-frame DICOM files, and the image files Load reads by their
// name first (JPEG and BMP: an album's thumbnails); a multi-frame file, another
// image file, a video or a file that fails is left to Load.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kivra/image/StoredRange.h"
#include "platform/win32/gdi_owner.h"
#include "platform/win32/global_lock.h"

class DC3ifstream;
class DC3ListofAttributes;

// What Load does up to the first frame's pixels: the open stream, the data set
// read from it (the stream attached) and the frame; or, for an image file, the
// picture its reader gave (read as a load that keeps no alpha reads it).
struct AheadImage {
    AheadImage();
    ~AheadImage();
    AheadImage(const AheadImage&) = delete;
    AheadImage& operator=(const AheadImage&) = delete;

    std::unique_ptr<DC3ifstream> stream;
    std::unique_ptr<DC3ListofAttributes> list;  // goes before the stream it reads from
    GdiObject frame;
    bool normalized = false;
    // A 16-bit frame's stored range, found here while the user looks at another
    // slice, and how its values were read.
    std::optional<FoundStoredRange> range;
    struct stat stamp {};  // the file when it was read: a file replaced since is read again
    GlobalMemory fileDib;
};

// Start, Take and Spent are called from one thread, the owner's (the
// interface thread): none of them waits for the decoding thread.
class ImageAhead {
public:
    // How a file is decoded ahead (a test's own decode in place of the DICOM one).
    using DecodeFn = std::function<std::unique_ptr<AheadImage>(const std::string& fileName)>;
    explicit ImageAhead(DecodeFn decode = nullptr);
    ~ImageAhead();  // waits for a decode under way
    ImageAhead(const ImageAhead&) = delete;
    ImageAhead& operator=(const ImageAhead&) = delete;

    // Decodes these files next, in this order; what was decoded ahead and is
    // not among them goes. The first call makes the thread, an empty list too.
    // While Take keeps finding the thread behind, the lists are left undecoded
    // for a while: on busy processors the thread costs Load more than it gains.
    void Start(const std::vector<std::string>& fileNames);
    // fileName's decode when it was made here, succeeded and the file is
    // unchanged since; null otherwise, at once: one not yet begun or under way
    // is left to the caller, which does it sooner than a thread a busy
    // processor may not be running (and the thread's is not kept).
    std::unique_ptr<AheadImage> Take(const std::string& fileName);
    // Whether a file is still to be decoded or under way.
    bool Busy();
    // A taken image once used: what is left of it (its file's stream) is
    // freed by the thread, soon, and not by the caller.
    void Spent(std::unique_ptr<AheadImage> image);

private:
    struct State;
    std::unique_ptr<State> state_;
};
