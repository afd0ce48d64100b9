/*
 * Provides FD values as doubles; both getters read at the cursor without moving it and give zero
 * once it has passed the last value.
 */
#pragma once
#include "kivra/dicom/DC3NumberAttribute.h"

class DC3FloatingPointDouble : public DC3NumberAttribute<double> {
public:
    using DC3NumberAttribute::DC3NumberAttribute;
    const char* GetVR() const override { return "FD"; }
    int IsReal() const override { return 1; }
    int IsDouble() const override { return 1; }
    float GetFloat() override { return m_cursor < Count() ? float(m_values[m_cursor]) : 0.0f; }
    double GetDouble() override { return m_cursor < Count() ? m_values[m_cursor] : 0.0; }
};
