// The DICOM attribute members that VImage and VImageMF share (same tag form,
// conversions, code pages and error texts), and the tokens either hands out for
// its image: sequence items and the image's BITMAPINFO travel as 32-bit tokens
// that are revoked together when the image they were issued for changes or goes.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "platform/com/oleauto.h"
#include "platform/win32/handles.h"

class CDrawImage;
class DC3Attribute;
class DC3ListofAttributes;

namespace kivra {

class ImageTokens {
public:
    // Revokes every token when image is not the image (pixels and data set)
    // they were issued for. Every member that issues or resolves one calls it.
    void Sync(const CDrawImage* image);
    // Revokes every token now (the data set lost a sequence, the pixels moved).
    void RevokeAll();
    // Token of a sequence item's data set (owned by the image's data set).
    uint32_t IssueItem(DC3ListofAttributes* item);
    // Token of a copy of the image's BITMAPINFO (header, masks, colour table),
    // kept here so no token ever addresses memory the image has freed.
    uint32_t IssueInfo(const CDrawImage* image);
    // The item a token names, only when it is still inside root's tree.
    DC3ListofAttributes* ResolveItem(DC3ListofAttributes* root, LONG token) const;

private:
    struct Stamp {
        const void* image = nullptr;
        const void* bitmap = nullptr;
        const void* bits = nullptr;
        const void* dataSet = nullptr;
        bool operator==(const Stamp&) const = default;
    };
    static Stamp StampOf(const CDrawImage* image);

    orvo::PointerScope scope_;
    Stamp stamp_;
    std::vector<uint8_t> info_;
    uint32_t infoToken_ = 0;
    // One token per item, so reading an item again and again does not fill the table.
    std::unordered_map<const void*, uint32_t> items_;
};

// The image whose data set the members read and write. ensure makes an image
// object when there is none (the puts); ensure may be empty for readers.
struct AttributeTarget {
    CDrawImage*& image;
    ImageTokens& tokens;
    const char16_t* progId;  // source of the error information
    std::function<void()> ensure;
};

// Tags cross in the COM form (group high). sequence 0 is the image's own data set.
HRESULT AttributeGetValue(AttributeTarget& t, LONG sequence, LONG tag, LONG index, VARIANT* out);
HRESULT AttributeGetCount(AttributeTarget& t, LONG sequence, LONG tag, LONG* out);
HRESULT AttributeGetText(AttributeTarget& t, LONG sequence, LONG tag, BSTR* out);
HRESULT AttributeGetType(AttributeTarget& t, LONG sequence, LONG tag, BSTR* out);
HRESULT AttributeGetValuesArray(AttributeTarget& t, LONG tag, VARIANT* out);
HRESULT AttributePutValue(AttributeTarget& t, LONG tag, const VARIANT& value);
HRESULT AttributePutText(AttributeTarget& t, LONG tag, BSTR text);
HRESULT AttributeSetSeqValue(AttributeTarget& t, LONG sequence, LONG tag, const VARIANT& value);

// Printed values of an attribute (no length limit) and as a BSTR in the code
// page of its VR (the image's page for SH, LO, LT, PN, ST, UT; else US-ASCII).
std::string AttributePrinted(DC3Attribute* attribute);
BSTR AttributePrintedBstr(DC3Attribute* attribute, UINT imageCodePage);
// Library form of a COM tag.
uint32_t AttributeLibraryTag(LONG comTag);

}  // namespace kivra
