// Small readers of data set values shared by the image object's files: the
// n-th value of an attribute, trimmed text, and value lists.
#pragma once

#include <string>
#include <vector>

#include "kivra/dicom/DC3Attribute.h"
#include "kivra/dicom/DC3ListofAttributes.h"

namespace drawimage {

inline DC3Attribute* Find(DC3ListofAttributes* ds, uint16_t g, uint16_t e) {
    return ds ? ds->FindAttribute(DC3Tag(g, e)) : nullptr;
}

// Text values with the blanks DICOM pads with removed.
inline std::vector<std::string> Texts(DC3ListofAttributes* ds, uint16_t g, uint16_t e) {
    std::vector<std::string> out;
    DC3Attribute* a = Find(ds, g, e);
    if (!a) return out;
    for (a->Rewind(); a->HasCurrent(); a->Next()) {
        const char* t = a->GetText();
        std::string s = t ? t : "";
        while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
        size_t b = 0;
        while (b < s.size() && s[b] == ' ') ++b;
        out.push_back(s.substr(b));
    }
    return out;
}

inline std::string Text(DC3ListofAttributes* ds, uint16_t g, uint16_t e, const char* def) {
    std::vector<std::string> v = Texts(ds, g, e);
    return v.empty() ? std::string(def) : v[0];
}

// Numbers (binary or numeric text) as doubles.
inline std::vector<double> Numbers(DC3ListofAttributes* ds, uint16_t g, uint16_t e) {
    std::vector<double> out;
    DC3Attribute* a = Find(ds, g, e);
    if (!a || !(a->IsBinaryNumber() || a->IsNumericText())) return out;
    for (a->Rewind(); a->HasCurrent(); a->Next())
        out.push_back(a->IsDouble() || a->IsNumericText() ? a->GetDouble()
                      : a->IsReal()                       ? double(a->GetFloat())
                                                          : double(a->GetInt()));
    return out;
}

inline bool Has(DC3ListofAttributes* ds, uint16_t g, uint16_t e) {
    DC3Attribute* a = Find(ds, g, e);
    if (!a) return false;
    a->Rewind();
    return a->HasCurrent() != 0;
}

}  // namespace drawimage
