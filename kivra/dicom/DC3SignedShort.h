/*
 * Binds the shared number attribute code to int16_t and VR SS.
 */
#pragma once
#include "kivra/dicom/DC3NumberAttribute.h"

class DC3SignedShort : public DC3NumberAttribute<int16_t> {
public:
    using DC3NumberAttribute::DC3NumberAttribute;
    const char* GetVR() const override { return "SS"; }
};
