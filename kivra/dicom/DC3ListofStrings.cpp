/*
 * Holds the text values of one attribute as separate strings, cut from and joined into the
 * backslash-separated form. The cursor may stand one past the last value after stepping, while
 * SeekValue keeps it on a value if there is one.
 */
#include "kivra/dicom/DC3ListofStrings.h"
#include <cstring>

std::string DC3ListofStrings::Strip(const char* text, size_t length, bool leading) {
    size_t b = 0, e = length;
    if (leading)
        while (b < e && text[b] == ' ') ++b;
    while (e > b && text[e - 1] == ' ') --e;
    return std::string(text + b, e - b);
}

void DC3ListofStrings::SeekValue(uint32_t index) {
    // With three values, index 7 lands on 2.
    m_cursor = m_values.empty() ? 0 : (index < m_values.size() ? index : uint32_t(m_values.size() - 1));
}

void DC3ListofStrings::SetFromText(const char* text, size_t length) {
    m_values.clear();
    m_cursor = 0;
    if (!text || length == 0) return;
    size_t start = 0;
    // Runs one step past the text so that the last piece is stored too; i == length is tested
    // first, so text[length] is not read. "A\B\" gives "A", "B" and an empty value.
    for (size_t i = 0; i <= length; ++i) {
        if (i == length || text[i] == '\\') {
            m_values.push_back(Strip(text + start, i - start, true));
            start = i + 1;
        }
    }
}

void DC3ListofStrings::AppendValue(const char* text) {
    m_values.push_back(text ? Strip(text, std::strlen(text), true) : std::string());
}

void DC3ListofStrings::ReplaceCurrent(const char* text) {
    if (m_values.empty()) {
        AppendValue(text);
        return;
    }
    if (m_cursor >= m_values.size()) m_cursor = uint32_t(m_values.size() - 1);
    m_values[m_cursor] = text ? Strip(text, std::strlen(text), true) : std::string();
}

uint32_t DC3ListofStrings::ComputeLength() const {
    uint64_t n = 0;
    for (const std::string& v : m_values) n += v.size();
    if (!m_values.empty()) n += m_values.size() - 1;
    // "AB" and "CD" take 4 + 1 = 5 bytes, rounded up to 6. The cap below stays even and clear of
    // 0xFFFFFFFF, which DICOM reserves for undefined length.
    n = (n + 1) & ~uint64_t(1);
    return n > 0xFFFFFFFEu ? 0xFFFFFFFEu : uint32_t(n);
}

std::string DC3ListofStrings::Joined() const {
    std::string s;
    for (size_t i = 0; i < m_values.size(); ++i) {
        if (i) s += '\\';
        s += m_values[i];
    }
    return s;
}
