/*
 * Provides FL values as floats; the getter reads at the cursor and gives zero past the last value.
 */
#pragma once
#include "kivra/dicom/DC3NumberAttribute.h"

class DC3FloatingPointSingle : public DC3NumberAttribute<float> {
public:
    using DC3NumberAttribute::DC3NumberAttribute;
    const char* GetVR() const override { return "FL"; }
    int IsReal() const override { return 1; }
    float GetFloat() override { return m_cursor < Count() ? m_values[m_cursor] : 0.0f; }
};
