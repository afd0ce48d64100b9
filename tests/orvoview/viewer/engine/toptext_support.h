// Shared pieces of the overlay-text tests: a fake cell that keeps its
// overlay lines and answers attributes and sequence items as set, and
// image records made to order.
#pragma once

#include <memory>

#include "orvoview/viewer/engine/ViewerTopTextColl.h"
#include "support/FakeCell.h"

namespace toptext_test {

using orvoview::String;
using orvoview::viewer::AttrValue;
using orvoview::viewer::Handle;

struct TextCell : orvo_test::FakeCell {
    explicit TextCell(orvo_test::FakeHandles& h, int32_t w = 512, int32_t hgt = 512) : FakeCell(h) {
        TakeNewImage(w, hgt, 16);
    }
    void RemoveTopTextAll() override { topTexts.clear(), ++removals; }
    AttrValue GetAttributeValue(int32_t tag, int32_t index) override {
        if (failAttributes) orvo::forms::Raise(380, u"VImage", u"broken");
        return FakeCell::GetAttributeValue(tag, index);
    }
    // A top-level attribute with its VR; several values from index 0.
    void Set(int32_t tag, const String& vr, std::vector<AttrValue> values) {
        seqTypes[{0, tag}] = vr;
        attributeCounts[tag] = int32_t(values.size());
        String whole;
        for (size_t i = 0; i < values.size(); ++i) {
            attributeValues[{tag, int32_t(i)}] = values[i];
            whole += (i ? u"\\" : u"") + orvoview::viewer::AttrText(values[i]);
        }
        seqTexts[{0, tag}] = whole;
    }
    void Set(int32_t tag, const String& vr, const String& value) { Set(tag, vr, std::vector<AttrValue>{value}); }
    // A sequence inside item `in` (0: top level) whose items are the given handles.
    void Sequence(Handle in, int32_t tag, std::vector<Handle> items) {
        seqTypes[{in, tag}] = u"SQ";
        seqCounts[{in, tag}] = int32_t(items.size());
        if (!in) attributeCounts[tag] = int32_t(items.size());
        for (size_t i = 0; i < items.size(); ++i) {
            if (in) seqValues[{in, tag, int32_t(i)}] = double(items[i]);
            else attributeValues[{tag, int32_t(i)}] = double(items[i]);
        }
    }
    // An attribute inside an item.
    void InItem(Handle item, int32_t tag, const String& vr, const AttrValue& value) {
        seqTypes[{item, tag}] = vr;
        seqValues[{item, tag, 0}] = value;
        seqCounts[{item, tag}] = 1;
        seqTexts[{item, tag}] = orvoview::viewer::AttrText(value);
    }
    String Text(int32_t q, int32_t row) const {
        auto it = topTexts.find({q, row});
        return it == topTexts.end() ? String(u"<none>") : it->second;
    }
    bool failAttributes = false;
    int32_t removals = 0;
};

inline std::shared_ptr<orvoview::clsImage> Record(int32_t ft = orvoview::kFtDicom) {
    auto r = std::make_shared<orvoview::clsImage>();
    r->SetID(1);
    r->SetLargeFT(ft);
    r->SeriesNumber = 3;
    r->ImageNumber = 7;
    r->NOF = 1;
    return r;
}

inline std::string Narrow(const String& s) { return std::string(s.begin(), s.end()); }

}  // namespace toptext_test
