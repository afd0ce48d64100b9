// Metafile internals shared by the player, the recorder and the object calls.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include <QRect>

#include "platform/win32/wingdi.h"

namespace orvo::gdi {

struct DC;

bool IsEnhMetaFile(HENHMETAFILE emf);
bool IsMetaFile(HMETAFILE mf);

// Records what is drawn on a DC made by CreateEnhMetaFile. Objects get a
// metafile index the first time they are selected; stock objects are named
// by ENHMETA_STOCK_OBJECT | index.
class EmfRecorder {
public:
    std::vector<uint8_t> body;  // records after the header
    DWORD records = 0;
    std::u16string file;
    std::u16string description;
    bool hasFrame = false;
    RECT frame{};                     // 0.01 mm
    QRect bounds;                     // reference device pixels
    std::vector<HGDIOBJ> objects{0};  // metafile index -> handle; 0 unused

    void add(DWORD type, std::initializer_list<int32_t> params);
    void addRaw(DWORD type, const void* params, size_t bytes);
    // Index for SelectObject, writing the creation record when new; 0 when
    // the object cannot be recorded.
    DWORD indexFor(HGDIOBJ object);
    void forget(HGDIOBJ object);
    void addBounds(const DC& dc, const POINT* pts, int n, int grow);
    // A box call's bounds: its right and bottom edges are left out.
    void addBox(const DC& dc, LONG l, LONG t, LONG r, LONG b, int grow);
};

// Records a pattern fill (EMR_BITBLT without source) or a DIB stretch
// (EMR_STRETCHDIBITS with the packed DIB inside); true when the DC records.
bool RecordPatBlt(DC& dc, int x, int y, int w, int h, DWORD rop);
bool RecordStretchDIBits(DC& dc, int x, int y, int w, int h, int sx, int sy, int sw, int sh, const void* bits,
                         const BITMAPINFO* info, UINT usage, DWORD rop);

// Drops a deleted object from every recording DC.
void ForgetRecordedObject(HGDIOBJ object);
// Records a drawing call on a recording DC; returns true when the DC records
// (the caller then draws nothing).
bool RecordPoints(DC& dc, DWORD type, const POINT* pts, int n);
bool RecordBox(DC& dc, DWORD type, std::initializer_list<int32_t> params, const POINT* corners,
               int n);  // corners: the box (2 points)

}  // namespace orvo::gdi
