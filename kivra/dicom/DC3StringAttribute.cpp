/*
 * Moves text between streams, callers and the inherited value list. Reading goes through ReadBytes
 * and then either splits the bytes into values or, for DC3Text, keeps them as one value. Writing
 * joins the values again and pads to an even size, and the numeric getters parse the current value
 * on demand.
 */
#include "kivra/dicom/DC3StringAttribute.h"
#include <cstdlib>
#include <cstring>
#include <ostream>
#include "kivra/dicom/DC3Dictionary.h"
#include "kivra/dicom/DC3istream.h"
#include "kivra/dicom/DC3ostream.h"

DC3StringAttribute::DC3StringAttribute(DC3Tag tag, const char* text) : DC3Attribute(tag, 0u) {
    if (text && *text) AppendValue(text);
    m_length = ComputeLength();
}

DC3StringAttribute::DC3StringAttribute(DC3Tag tag, uint32_t count, const char* const* texts) : DC3Attribute(tag, 0u) {
    for (uint32_t i = 0; i < count; ++i) AppendValue(texts ? texts[i] : nullptr);
    m_length = ComputeLength();
}

bool DC3StringAttribute::ReadBytes(DC3istream& in, uint32_t length, std::string& out) {
    // Checked before the resize, so a corrupt length cannot cause a huge allocation.
    if (length > in.Remaining()) {
        in.Skip(length);  // runs past the end: the end is reached
        return false;
    }
    out.resize(length);
    in.Read(out.data(), length);
    if (!in.Good()) return false;
    // Cuts at the first NUL, which also drops NUL padding: the four bytes "1.2\0" become "1.2".
    const size_t nul = out.find('\0');
    if (nul != std::string::npos) out.resize(nul);
    return true;
}

int DC3StringAttribute::ReadText(DC3istream& in, uint32_t length) {
    std::string bytes;
    // A failed read returns before the value list is touched, so earlier values stay.
    if (!ReadBytes(in, length, bytes)) return 0;
    SetFromText(bytes.data(), bytes.size());
    return 1;
}

void DC3StringAttribute::PrintLine(std::ostream& out) {
    DC3Attribute::PrintLine(out);
    out << '<' << Joined() << "> " << '\n';
}

void DC3StringAttribute::PrintValues(std::ostream& out) { out << Joined(); }

int DC3StringAttribute::Write(DC3ostream& out) {
    // Refreshed before the header goes out, because DC3Text::AppendText changes the value without
    // updating m_length.
    m_length = ComputeLength();
    WriteElementHeader(*this, out);
    return WriteValue(out, 0);
}

int DC3StringAttribute::WriteValue(DC3ostream& out, int) {
    const std::string s = Joined();
    out.Write(s.data(), int64_t(s.size()));
    // Values take an even number of bytes: "ABC" goes out as four, ending in a blank, or in NUL
    // for UI.
    if (s.size() & 1) {
        const char pad = PadByte();
        out.Write(&pad, 1);
    }
    return 1;
}

int32_t DC3StringAttribute::GetInt() {
    const char* t = CurrentText();
    // Parsing stops at the first character that does not fit, so "12.5" gives 12; no current value
    // gives 0.
    return t ? int32_t(std::strtol(t, nullptr, 10)) : 0;
}

uint32_t DC3StringAttribute::GetUInt() {
    const char* t = CurrentText();
    return t ? uint32_t(std::strtoul(t, nullptr, 10)) : 0;
}

float DC3StringAttribute::GetFloat() {
    const char* t = CurrentText();
    return t ? std::strtof(t, nullptr) : 0.0f;
}

double DC3StringAttribute::GetDouble() {
    const char* t = CurrentText();
    return t ? std::strtod(t, nullptr) : 0.0;
}

void DC3StringAttribute::AppendText(const char* text) { AppendValue(text); }

void DC3UniqueIdentifier::PrintValues(std::ostream& out) {
    for (uint32_t i = 0; i < Count(); ++i) {
        if (i) out << '\\';
        const char* uid = Value(i);
        if (const char* name = GetUidName(uid)) out << '[' << name << ']';
        else out << uid;
    }
}

// The 0u selects the base constructor taking a length; a plain 0 would be ambiguous with the text
// pointer overload.
DC3IntegerString::DC3IntegerString(DC3Tag tag, uint32_t count, const int32_t* values) : DC3StringAttribute(tag, 0u) {
    for (uint32_t i = 0; i < count; ++i) AppendValue(std::to_string(values[i]).c_str());
    m_length = ComputeLength();
}

DC3Text::DC3Text(DC3Tag tag, const char* text) : DC3StringAttribute(tag, 0u) {
    if (text && *text) m_values.push_back(Strip(text, std::strlen(text), false));
    m_length = ComputeLength();
}

int DC3Text::ReadText(DC3istream& in, uint32_t length) {
    std::string bytes;
    if (!ReadBytes(in, length, bytes)) return 0;
    m_values.clear();
    m_cursor = 0;
    // Empty input leaves no value at all rather than one empty string.
    if (!bytes.empty()) m_values.push_back(Strip(bytes.data(), bytes.size(), false));
    return 1;
}

void DC3Text::AppendText(const char* text) {
    if (!text) return;
    // Each piece is stripped before joining, so "AB " followed by "C" gives "ABC".
    const std::string add = Strip(text, std::strlen(text), false);
    if (m_values.empty()) m_values.push_back(add);
    else m_values[0] += add;
}
