// The holder of every stored image: a DIB section with a private copy of its
// BITMAPINFO (header, masks, up to 256 colours) and, for 8 bits or fewer, a
// palette made from the colour table. Converts to and from a bitmap handle and
// a packed DIB in movable global memory.
#pragma once

#include "platform/win32/gdi_owner.h"

class CDibSectionLite {
public:
    CDibSectionLite();
    CDibSectionLite(LONG width, LONG height, UINT bitCount);
    // A new section of the header's format with zeroed pixels.
    explicit CDibSectionLite(const BITMAPINFO* header);
    // A deep copy.
    CDibSectionLite(const CDibSectionLite& other);
    CDibSectionLite(HBITMAP bitmap, bool own);
    CDibSectionLite& operator=(const CDibSectionLite&) = delete;
    virtual ~CDibSectionLite();

    int Free();
    // Bit counts round up to 1, 4, 8, 16, 24, 32, 48, 64; always 1 (the bitmap
    // stays null when the section cannot be made).
    int Create(LONG width, LONG height, UINT bitCount);
    // A bottom-up section of the packed DIB's format; bits may be null. 0 on failure.
    int CreateFromDib(const BITMAPINFO* info, const void* bits);
    virtual void SetBitmap(HBITMAP bitmap, bool own);
    // Forgets the bitmap (its holder now owns it) and empties the wrapper.
    virtual void Detach();
    // Moves everything from other, which is left empty; this wrapper owns it.
    void TakeOver(CDibSectionLite& other);
    void SetColorTableFrom(const BITMAPINFO* info);
    void SetColors(UINT first, UINT count, const RGBQUAD* quads);
    void CreatePaletteFromColorTable();
    void SetStaticGrayPalette();
    // A deep copy as a new DIB section owned by the caller; null without bitmap.
    HBITMAP DuplicateBitmap() const;
    // 1 when done or for a null handle; 0 for a block too small for its header.
    int LoadGlobalDib(HGLOBAL mem, bool freeIt);
    // info block + bits in new movable global memory owned by the caller.
    HGLOBAL GetGlobalDib() const;

    HBITMAP GetHandle() const { return bitmap_.Get(); }
    void* GetBits() const { return bits_; }
    BITMAPINFO* GetInfo() { return reinterpret_cast<BITMAPINFO*>(info_); }
    const BITMAPINFO* GetInfo() const { return reinterpret_cast<const BITMAPINFO*>(info_); }
    HPALETTE GetPalette() const { return palette_.Get(); }
    bool IsOwner() const { return own_; }
    LONG GetWidth() const { return GetInfo()->bmiHeader.biWidth; }
    LONG GetHeight() const { return GetInfo()->bmiHeader.biHeight; }
    WORD GetBitCount() const { return GetInfo()->bmiHeader.biBitCount; }

    static constexpr size_t kInfoBytes = 40 + 12 + 256 * 4;

private:
    void WriteColorTableToSection();

    bool own_ = true;  // false: bitmap_ is lent and Free gives it back untouched
    GdiObject bitmap_;
    alignas(4) BYTE info_[kInfoBytes] = {};
    void* bits_ = nullptr;
    GdiObject palette_;
};
