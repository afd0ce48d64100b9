// The standard picture object: IPicture and IPictureDisp over a bitmap, a
// metafile, an enhanced metafile or an icon handle.
#pragma once

#include "platform/com/oleidl.h"

// 20 bytes, as 32-bit Windows lays it out: the handles are 32-bit here too.
struct PICTDESC {
    UINT cbSizeofstruct;
    UINT picType;  // PICTYPE_*
    union {
        struct {
            HBITMAP hbitmap;
            HPALETTE hpal;
        } bmp;
        struct {
            HMETAFILE hmeta;
            int xExt;
            int yExt;
        } wmf;  // extents in HIMETRIC
        struct {
            HICON hicon;
        } icon;
        struct {
            HENHMETAFILE hemf;
        } emf;
    };
};

// A new picture queried for riid. With own, the picture deletes the handle
// when it is released. PICTYPE_UNINITIALIZED makes an empty picture.
HRESULT OleCreatePictureIndirect(const PICTDESC* desc, REFIID riid, BOOL own, void** object);
