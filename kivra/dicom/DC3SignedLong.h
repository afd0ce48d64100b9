/*
 * Binds the shared number attribute code to int32_t and VR SL.
 */
#pragma once
#include "kivra/dicom/DC3NumberAttribute.h"

class DC3SignedLong : public DC3NumberAttribute<int32_t> {
public:
    using DC3NumberAttribute::DC3NumberAttribute;
    const char* GetVR() const override { return "SL"; }
};
