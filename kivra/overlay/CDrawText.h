// A box of text: free text, a position mark's number or the label of a
// measuring object, drawn with its own font holder and colours.
#pragma once

#include <string>

#include "kivra/KIVRALibConstants.h"
#include "kivra/overlay/CDrawObj.h"
#include "kivra/overlay/CHandleHolder.h"
#include "kivra/overlay/ObjectOf.h"

class CFontHolder;

class CDrawText : public CDrawObj, public ObjectOf, public virtual CHandleHolder {
public:
    static CDrawObj* Create();

    CDrawText();
    explicit CDrawText(const RECT& r);
    ~CDrawText() override;

    int32_t GetType() override { return plkToolText; }
    PHCreator GetCreator() override { return &Create; }
    // 102 + text bytes (+ prefix bytes + 1 with a prefix).
    int32_t GetStreamSize() override;
    int32_t GetStreamSize16() override;
    PHInStream& Read(PHInStream& in, int32_t& remaining) override;
    PHOutStream& Write(PHOutStream& out) override;
    PHInStream& Read16(PHInStream& in, int32_t& remaining) override;
    PHOutStream& Write16(PHOutStream& out) override;
    void Draw(HDC dc) override;
    // 1: rebuild the label text; 2: take the labelled object's pen colour.
    int32_t RefreshLabelText(int32_t kind) override;

    // The pen colour of a text object is its text colour.
    void SetColor(COLORREF color) override { SetTextColor(color); }
    COLORREF GetColor() const override { return GetTextColor(); }

    virtual int32_t BuildLabelText();
    // Rectangle = text extent + 5 on the right and at the bottom.
    virtual void FitToText();
    // The same rectangle, nothing repainted: for a text not on the screen yet.
    void SizeToText();
    // Size in logical units at the owner's zoom; ascent in the same units.
    virtual void MeasureText(SIZE& size, int32_t& ascent);
    virtual void SetTextColor(COLORREF color);
    virtual void SetBackColor(COLORREF color);
    virtual COLORREF GetTextColor() const;
    virtual COLORREF GetBackColor() const;
    virtual bool IsTransparent() const;
    virtual void SetTransparent(bool transparent);
    virtual CFontHolder* GetFontHolder() const { return font_; }
    // Takes ownership; the previous holder is deleted.
    virtual void SetFontHolder(CFontHolder* font);
    virtual int32_t GetTextLength() const { return int32_t(text_.size()); }
    virtual void SetTextString(const std::string& text) { text_ = text; }
    virtual std::string GetTextString() const { return text_; }
    virtual void SetText(const char* text) { text_ = text ? text : ""; }
    virtual const char* GetText() const { return text_.c_str(); }
    // The text as drawn: the ANSI page, but a label's degree sign or superscript two as that character.
    std::u16string GetShownText() const;
    virtual void SetLabelType(int32_t type) { labelType_ = type; }
    virtual int32_t GetLabelType() const { return labelType_; }
    virtual const char* GetPrefix() const { return prefix_.c_str(); }
    virtual void SetPrefix(const char* prefix) { prefix_ = prefix ? prefix : ""; }
    virtual int32_t GetLinkedOwnerId() const { return linkedOwnerId_; }
    virtual void SetLinkedOwnerId(int32_t id) { linkedOwnerId_ = id; }

    // New font, keeping the text's baseline where it was.
    void SetFont(const LOGFONTA& font);
    // One character of the font: tmMaxCharWidth wide, tmHeight high.
    void SetOneCharRect();

private:
    std::string text_;
    std::string prefix_;
    CFontHolder* font_ = nullptr;
    int32_t labelType_ = 0;
    int32_t linkedOwnerId_ = 0;
};
