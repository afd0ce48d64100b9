/*
 * Serves the exam readers from one imaging control wrapper: thumbnails are passed straight on,
 * while attributes are read by loading a file into the control and stepping through its index. The
 * control answers in Variants, which the helpers turn into numbers, texts and tags, with 0 or an
 * empty text for what cannot be converted.
 */
#include "orvoview/exam/VImageServices.h"

#include "orvoview/exam/clsVImage.h"

namespace orvoview {
namespace {

using orvo::com::Variant;

// A walk of one file's attributes stops here, whatever the control answers.
constexpr int kMostAttributes = 100000;

int32_t AsLong(const Variant& v) {
    Variant out;
    return SUCCEEDED(VariantChangeType(&out, &v, 0, VT_I4)) ? out.lVal : 0;
}

String AsText(const Variant& v) {
    Variant out;
    if (v.vt == VT_EMPTY || v.vt == VT_NULL || FAILED(VariantChangeType(&out, &v, 0, VT_BSTR)) || !out.bstrVal)
        return {};
    return String(out.bstrVal);
}

// "(0028,0008)" and the like: the eight hexadecimal digits, group first; 0 otherwise.
uint32_t TagOf(const String& text) {
    uint32_t tag = 0;
    int digits = 0;
    for (char16_t c : text) {
        int d = c >= u'0' && c <= u'9'   ? c - u'0'
                : c >= u'a' && c <= u'f' ? c - u'a' + 10
                : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                         : -1;
        if (d < 0) continue;
        if (++digits > 8) return 0;
        // "(0028,0008)" ends as 0x00280008; brackets and comma were passed over above.
        tag = tag << 4 | uint32_t(d);
    }
    return digits == 8 ? tag : 0;
}

}  // namespace

VImageServices::VImageServices() : image_(std::make_unique<clsVImage>()) {}
// Defined here, where clsVImage is a complete type, as unique_ptr needs to delete it.
VImageServices::~VImageServices() = default;

String VImageServices::SaveThumbnailFromLarge(const String& file, int32_t fileType, int32_t id) {
    return image_->SaveThumbnailFromLarge(file, fileType, id);
}

ImageAttributes VImageServices::LoadAttributes(const String& file) {
    orvo::forms::OleControl& v = image_->View();
    v.Call(u"LoadAttributes", {Variant(std::u16string_view(file))});
    ImageAttributes a;
    a.Width = AsLong(v.Get(u"ImageWidth"));
    a.Height = AsLong(v.Get(u"ImageHeight"));
    a.BitCount = AsLong(v.Get(u"ImageBitCount"));
    // The top-level attributes only: the walk does not enter sequences.
    v.Call(u"AttributeIndexFirst");
    for (int guard = 0; guard < kMostAttributes; ++guard) {
        const uint32_t tag = TagOf(AsText(v.Get(u"AttributeIndexTag")));
        // The first value of a repeated tag wins, and an unreadable tag is passed over.
        if (tag != 0 && !a.Attributes.count(tag)) a.Attributes[tag] = AsText(v.Get(u"AttributeIndexText"));
        const Variant more = v.Call(u"AttributeIndexNext");
        // Zero or an unconvertible answer ends the walk; a Boolean True converts to -1 and goes
        // on.
        if (!AsLong(more)) break;
    }
    return a;
}

}  // namespace orvoview
