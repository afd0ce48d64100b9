// Decoded thumbnail pictures shared by every album of the process: the exam
// window's album and a viewer's album show the same thumbnails moments apart,
// and decoding each file again is most of a new album's first fill. A picture
// is found by its file (path, identity, size and times) and what shapes it;
// a file dated within two seconds of now is not kept. The cache is
// bounded and hands out copies, each owned by its caller.
#pragma once

#include <cstdint>

#include "platform/forms/core/Strings.h"

namespace orvoview {

using orvo::forms::String;

struct AlbumThumbKey {
    String path;        // the thumbnail file
    int16_t width = 0;  // the record's image size, given to the decoder
    int16_t height = 0;
    bool gray = false;  // converted to 8-bit grey after decoding
};

// A new packed DIB in global memory (the caller frees it) when the file is
// unchanged since its picture was stored; 0 otherwise.
uint32_t AlbumThumbCopy(const AlbumThumbKey& key);
// Whether a picture is kept for the key, its file not looked at.
bool AlbumThumbHeld(const AlbumThumbKey& key);
// Keeps a copy of `dib` (still the caller's) as the file's picture now.
void AlbumThumbStore(const AlbumThumbKey& key, uint32_t dib);
// Forgets the pictures of one file (its owner says it was written again).
void AlbumThumbForget(const String& path);
// Forgets the pictures of every file under folder (ending in "/"): a folder
// of unpacked thumbnails that was deleted, whose names never come again.
void AlbumThumbForgetUnder(const String& folder);
// Forgets every picture (tests; a changed file is found by its stamp anyway).
void AlbumThumbClear();

}  // namespace orvoview
