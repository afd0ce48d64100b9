/*
 * Reads attributes of the image in a cell by walking a path of tags. Split cuts the path at each
 * '>', and EvaluateSequencePath goes element by element: SequenceItem turns each one but the last
 * into an item handle, inside which the next is looked up, and the last yields the value. Frame
 * reads start from the item FindFunctionalGroup returns. No state is kept between calls; handles
 * are asked anew from the control.
 */
#include "orvoview/viewer/engine/AttributePath.h"

#include <cmath>

#include "platform/forms/core/Strings.h"

namespace orvoview::viewer {

namespace {

// The control nests no deeper; a longer path is not one anybody wrote.
constexpr size_t kMaxElements = 64;

// An empty path gives no elements. A trailing '>' gives an empty last one, which reads as tag 0
// and so ends in Empty.
std::vector<String> Split(const String& path) {
    std::vector<String> out;
    if (path.empty()) return out;
    size_t start = 0;
    for (;;) {
        const size_t gt = path.find(u'>', start);
        out.push_back(path.substr(start, gt == String::npos ? String::npos : gt - start));
        if (gt == String::npos) break;
        start = gt + 1;
    }
    return out;
}

// idx of "tag:n": n - 1; -1 without ":", for 0 or for no number after it.
int32_t ItemIndex(const String& element) {
    const size_t colon = element.find(u':');
    if (colon == String::npos) return -1;
    bool tooBig = false;
    const uint32_t n = PathNumber(element.substr(colon + 1), &tooBig);
    // An item number beyond any sequence names no item (not the first one).
    if (tooBig) return INT32_MAX - 1;
    if (n == 0) return -1;
    // Item numbers count from 1, indexes from 0: ":1" gives 0. Above INT32_MAX the index is
    // capped, as a plain cast could turn it negative and look like no number.
    return n > uint32_t(INT32_MAX) ? INT32_MAX - 1 : int32_t(n - 1);
}

}  // namespace

// A value is an item handle only when the attribute is a sequence: an
// integer of any other VR is data from the file, never an address.
Handle SequenceItem(ICell& View, Handle current, int32_t tag, int32_t index) {
    if (index < 0 || View.GetAttributeSeqType(current, tag) != u"SQ") return 0;
    const AttrValue v = View.GetAttributeSeqValue(current, tag, index);
    const double* d = std::get_if<double>(&v);
    // The 32-bit token may arrive signed or unsigned, so both ranges pass: 4294967295 and -1 both
    // become handle -1. Fractions, NaN and infinities are refused before the cast, which is
    // undefined for the last two.
    if (!d || !std::isfinite(*d) || *d != std::floor(*d) || *d < double(INT32_MIN) || *d > double(UINT32_MAX)) return 0;
    return Handle(int32_t(uint32_t(int64_t(*d))));
}

uint32_t PathNumber(const String& text, bool* tooBig) {
    if (tooBig) *tooBig = false;
    size_t i = 0;
    auto skip = [&] {
        while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
    };
    skip();
    uint64_t value = 0;
    bool any = false;
    if (i + 1 < text.size() && text[i] == u'&' && (text[i + 1] == u'H' || text[i + 1] == u'h')) {
        i += 2;
        for (;; ++i) {
            skip();
            if (i >= text.size()) break;
            const char16_t c = text[i];
            int d = c >= u'0' && c <= u'9'   ? c - u'0'
                    : c >= u'A' && c <= u'F' ? c - u'A' + 10
                    : c >= u'a' && c <= u'f' ? c - u'a' + 10
                                             : -1;
            // The first other character ends the number, so "&H00081150:2" gives the tag 00081150
            // and leaves the item number to ItemIndex.
            if (d < 0) break;
            value = value * 16 + uint64_t(d);
            any = true;
            // Tested after each digit, which also keeps the 64-bit value from overflowing.
            if (value > UINT32_MAX) {
                if (tooBig) *tooBig = true;
                return 0;
            }
        }
    } else {
        for (;; ++i) {
            skip();
            if (i >= text.size() || text[i] < u'0' || text[i] > u'9') break;
            value = value * 10 + uint64_t(text[i] - u'0');
            any = true;
            if (value > UINT32_MAX) {
                if (tooBig) *tooBig = true;
                return 0;
            }
        }
    }
    return any ? uint32_t(value) : 0;
}

AttrValue EvaluateSequencePath(ICell& View, const std::vector<String>& elements, Handle start, size_t first) {
    if (elements.size() > kMaxElements) return {};
    Handle current = start;
    for (size_t e = first; e < elements.size(); ++e) {
        const int32_t tag = int32_t(PathNumber(elements[e]));
        if (tag == 0) return {};
        int32_t idx = ItemIndex(elements[e]);
        // The last element without an item number reads the whole value as text, with one a single
        // value: ":2" asks for index 1.
        if (e + 1 == elements.size()) {
            if (idx < 0) return View.GetAttributeSeqText(current, tag);
            return View.GetAttributeSeqValue(current, tag, idx);
        }
        // On the way down a missing number means the first item.
        if (idx < 0) idx = 0;
        current = SequenceItem(View, current, tag, idx);
        if (!current) return {};
    }
    return {};
}

AttrValue GetAttributeByPath(ICell& View, const String& path) { return EvaluateSequencePath(View, Split(path), 0, 0); }

AttrValue GetFrameAttributeByPath(ICell& View, const String& path, int32_t frame) {
    if (orvo::forms::UCase(path.substr(0, 3)) != u"MF>") return {};
    const std::vector<String> elements = Split(path);
    if (elements.size() < 3) return {};
    const int32_t group = int32_t(PathNumber(elements[1]));
    const int32_t attr = int32_t(PathNumber(elements[2]));
    if (group == 0 && attr == 0) return {};
    const Handle item = FindFunctionalGroup(View, frame, group);
    // Starting at 2 passes over MF and the group, which is already resolved to item.
    return EvaluateSequencePath(View, elements, item, 2);
}

Handle FindFunctionalGroup(ICell& View, int32_t frame, int32_t groupTag) {
    const Handle shared = SequenceItem(View, 0, kSharedGroups, 0);
    if (!shared) return 0;
    if (const Handle g = SequenceItem(View, shared, groupTag, 0)) return g;
    if (frame < 1) return 0;
    // Frames count from 1, items from 0: frame 3 is item index 2.
    const Handle own = SequenceItem(View, 0, kPerFrameGroups, frame - 1);
    return own ? SequenceItem(View, own, groupTag, 0) : 0;
}

AttrValue GetFrameGroupValue(ICell& View, int32_t frame, int32_t groupTag, int32_t attrTag) {
    const Handle item = FindFunctionalGroup(View, frame, groupTag);
    // Handle 0 would address the top-level data set, so the read stops here.
    if (!item) return {};
    return View.GetAttributeSeqValue(item, attrTag, 0);
}

bool HasFunctionalGroups(ICell& View) {
    return SequenceItem(View, 0, kSharedGroups, 0) != 0 || SequenceItem(View, 0, kPerFrameGroups, 1) != 0;
}

}  // namespace orvoview::viewer
