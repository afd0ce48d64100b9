// The in-place text editor: a multi-line EDIT child of the control's window
// (id 103), subclassed so that closing it writes the text and the box's
// position back into the text object. Its font is the object's at the zoom.
#pragma once

#include <cstdint>

#include "platform/win32/winuser.h"

class CDrawText;
class CFontHolder;
class CToolOwner;

class TTextEdit {
public:
    static constexpr int kControlId = 103;

    TTextEdit(CDrawText* object, CToolOwner* owner);
    ~TTextEdit();
    TTextEdit(const TTextEdit&) = delete;
    TTextEdit& operator=(const TTextEdit&) = delete;

    // Creates the box over the device rectangle; false when it cannot be made.
    bool Create(HWND parent, const RECT& device);
    // The box's text, from 8-bit text in the ANSI code page.
    void SetText(const char* text);
    // Closes the box; its text and rectangle go to the object.
    void Destroy();
    // Fits the box to its text: wider lines widen it, more lines lengthen it.
    void FitToText();

    HWND GetHwnd() const { return hwnd_; }
    CFontHolder* GetFontHolder() const { return font_; }
    int32_t GetCharWidth() const { return charWidth_; }
    int32_t GetLineHeight() const { return lineHeight_; }

private:
    static LRESULT SubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    void OnDestroy();
    void ReleaseFont();

    HWND hwnd_ = 0;
    UINT message_ = 0;  // the message being handled
    WNDPROC previous_ = nullptr;
    CDrawText* object_;
    CToolOwner* owner_;
    CFontHolder* font_ = nullptr;
    bool ownsFont_ = false;
    int32_t charWidth_ = 0;   // tmMaxCharWidth of the box's font
    int32_t lineHeight_ = 0;  // tmHeight
};
