#include "kivra/dicom/DC3AttributeFactory.h"
#include <cctype>
#include <cmath>
#include <limits>
#include <type_traits>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "kivra/dicom/DC3AttributeTag.h"
#include "kivra/dicom/DC3Dictionary.h"
#include "kivra/dicom/DC3FloatingPointDouble.h"
#include "kivra/dicom/DC3FloatingPointSingle.h"
#include "kivra/dicom/DC3OtherByteString.h"
#include "kivra/dicom/DC3SequenceOfItems.h"
#include "kivra/dicom/DC3SignedLong.h"
#include "kivra/dicom/DC3SignedShort.h"
#include "kivra/dicom/DC3StringAttribute.h"
#include "kivra/dicom/DC3UnsignedLong.h"
#include "kivra/dicom/DC3UnsignedShort.h"

namespace {
// Decimal numbers, each followed by one separator; stops at the first that fails.
std::vector<double> ParseNumbers(const char* text) {
    std::vector<double> values;
    const char* p = text ? text : "";
    for (;;) {
        while (*p == ' ') ++p;
        char* end = nullptr;
        const double v = std::strtod(p, &end);
        if (end == p) break;
        values.push_back(v);
        p = end;
        while (*p == ' ') ++p;
        if (!*p) break;
        ++p;  // the separator
    }
    return values;
}

// A number given as text held in the element's type: beyond its range the
// nearest end of the range (a cast there is undefined), no number 0.
template <typename T>
T InRange(double d) {
    using Limits = std::numeric_limits<T>;
    if constexpr (std::is_integral_v<T>) {
        if (std::isnan(d)) return 0;
    } else if (std::isnan(d)) {
        return T(d);
    }
    if (d <= double(Limits::lowest())) return Limits::lowest();
    if (d >= double(Limits::max())) return Limits::max();
    return T(d);
}

// Signed: the type may be read either way (US or SS, UL or SL), so a negative
// number is kept as its two's complement.
template <typename Attr, typename T, bool Signed = false>
DC3Attribute* MakeNumbers(DC3Tag tag, const char* text) {
    const std::vector<double> numbers = ParseNumbers(text);
    std::vector<T> values;
    values.reserve(numbers.size());
    for (double d : numbers) {
        if constexpr (Signed) {
            if (d < 0) {
                values.push_back(T(InRange<std::make_signed_t<T>>(d)));
                continue;
            }
        }
        values.push_back(InRange<T>(d));
    }
    return new Attr(tag, uint32_t(values.size() * sizeof(T)), uint32_t(values.size()), values.data());
}

int HexValue(const char*& p) {
    char* end = nullptr;
    const long v = std::strtol(p, &end, 16);
    if (end == p) return -1;
    p = end;
    return int(v & 0xFFFF);
}
}  // namespace

void CreateAttributeFromText(DC3Tag tag, const char* text, DC3Attribute** attribute, int* error) {
    const DC3DictEntry* entry = DC3Dictionary::Find(tag);
    if (!entry) {
        *attribute = nullptr;
        *error = 1;
        return;
    }
    CreateAttribute(tag, entry, text, attribute, error);
}

void CreateAttribute(DC3Tag tag, const DC3DictEntry* entry, const char* text, DC3Attribute** attribute, int* error) {
    *attribute = nullptr;
    *error = 0;
    const char* vr = entry ? entry->vr : nullptr;
    if (!vr || !vr[0] || !vr[1]) {
        *error = 1;
        return;
    }
    const char a = vr[0], b = vr[1];
    auto is = [&](const char* v) { return a == v[0] && b == v[1]; };
    const char* t = text ? text : "";
    const size_t n = std::strlen(t);
    DC3StringAttribute* s = nullptr;
    if (is("AE")) s = new DC3ApplicationEntity(tag, 0u);
    else if (is("AS")) s = new DC3AgeString(tag, 0u);
    else if (is("CS")) s = new DC3CodeString(tag, 0u);
    else if (is("DA")) s = new DC3Date(tag, 0u);
    else if (is("DS")) s = new DC3DecimalString(tag, 0u);
    else if (is("DT")) s = new DC3DateTime(tag, 0u);
    else if (is("IS")) s = new DC3IntegerString(tag, 0u);
    else if (is("LO")) s = new DC3LongString(tag, 0u);
    else if (is("PN")) s = new DC3PersonName(tag, 0u);
    else if (is("SH")) s = new DC3ShortString(tag, 0u);
    else if (is("TM")) s = new DC3Time(tag, 0u);
    else if (is("UI")) s = new DC3UniqueIdentifier(tag, 0u);
    if (s) {
        s->SetFromText(t, n);
        s->SetLength(s->ComputeLength());
        *attribute = s;
        return;
    }
    if (is("LT")) {
        *attribute = new DC3LongText(tag, t);
        return;
    }
    if (is("ST")) {
        *attribute = new DC3ShortText(tag, t);
        return;
    }
    if (is("UT")) {
        *attribute = new DC3UnlimitedText(tag, uint32_t(n), t);
        return;
    }
    if (is("SQ")) {
        *attribute = new DC3SequenceOfItems(tag);
        return;
    }
    if (is("US")) {
        *attribute = MakeNumbers<DC3UnsignedShort, uint16_t>(tag, t);
        return;
    }
    if (is("XS")) {
        *attribute = MakeNumbers<DC3USorSS, uint16_t, true>(tag, t);
        return;
    }
    if (is("SS")) {
        *attribute = MakeNumbers<DC3SignedShort, int16_t>(tag, t);
        return;
    }
    if (is("UL")) {
        *attribute = MakeNumbers<DC3UnsignedLong, uint32_t>(tag, t);
        return;
    }
    if (is("XL")) {
        *attribute = MakeNumbers<DC3ULorSL, uint32_t, true>(tag, t);
        return;
    }
    if (is("SL")) {
        *attribute = MakeNumbers<DC3SignedLong, int32_t>(tag, t);
        return;
    }
    if (is("FL")) {
        *attribute = MakeNumbers<DC3FloatingPointSingle, float>(tag, t);
        return;
    }
    if (is("FD")) {
        *attribute = MakeNumbers<DC3FloatingPointDouble, double>(tag, t);
        return;
    }
    if (is("AT")) {
        auto* at = new DC3AttributeTag(tag, 0u);
        const char* p = t;
        for (;;) {
            if (!*p) break;
            ++p;  // "("
            const int g = HexValue(p);
            if (g < 0 || !*p) break;
            ++p;  // ","
            const int e = HexValue(p);
            if (e < 0 || !*p) break;
            ++p;  // ")"
            at->AppendTag(DC3Tag(uint16_t(g), uint16_t(e)));
        }
        at->SetLength(at->Count() * 4);
        *attribute = at;
        return;
    }
    if (is("OB")) {
        *attribute = new DC3OtherByteString(tag, 0u, nullptr);
        *error = 1;
        return;
    }
    *error = 1;
}
