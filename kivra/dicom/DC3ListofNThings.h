// Binary number values of one attribute with a cursor.
#pragma once
#include <cstdint>
#include <vector>

template <typename T>
class DC3ListofNThings {
public:
    // The value at the cursor as a 32-bit integer (reals truncated), 0 without values.
    virtual int32_t ValueAsInt() { return m_cursor < m_values.size() ? int32_t(m_values[m_cursor]) : 0; }
    uint32_t Count() const { return uint32_t(m_values.size()); }
    const T* Values() const { return m_values.data(); }
    T At(uint32_t i) const { return i < m_values.size() ? m_values[i] : T(); }

protected:
    // Not deleted through this base.
    ~DC3ListofNThings() = default;
    uint32_t m_cursor = 0;
    std::vector<T> m_values;
};
