// Text values of one attribute with a cursor.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class DC3ListofStrings {
public:
    uint32_t Count() const { return uint32_t(m_values.size()); }
    const char* Value(uint32_t i) const { return i < m_values.size() ? m_values[i].c_str() : nullptr; }
    void RewindValues() { m_cursor = 0; }
    void NextValue() {
        if (m_cursor < m_values.size()) ++m_cursor;
    }
    int HasCurrentValue() const { return m_cursor < m_values.size() ? 1 : 0; }
    void SeekValue(uint32_t index);
    const char* CurrentText() const { return Value(m_cursor); }

    // Cuts at every backslash; each piece stripped of leading and trailing blanks.
    void SetFromText(const char* text, size_t length);
    void AppendValue(const char* text);     // stripped, no splitting
    void ReplaceCurrent(const char* text);  // stripped; appends on an empty list
    // Sum of the values plus one per separator, rounded up to even.
    uint32_t ComputeLength() const;
    // Values joined by backslashes (unpadded).
    std::string Joined() const;

    static std::string Strip(const char* text, size_t length, bool leading);

protected:
    ~DC3ListofStrings() = default;
    std::vector<std::string> m_values;
    uint32_t m_cursor = 0;
};
