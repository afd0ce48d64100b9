/*
 * Turns undecided 16-bit attributes into signed or unsigned ones with the same tag and length.
 */
#include "kivra/dicom/DC3UnsignedShort.h"
#include <ostream>
#include "kivra/dicom/DC3SignedShort.h"

DC3Attribute* DC3USorSS::ResolveXS(int pixelRepresentation) const {
    if (pixelRepresentation == 1) {
        std::vector<int16_t> v(Count());
        // Same 16 bits reinterpreted: 0xFFFF becomes -1.
        for (uint32_t i = 0; i < Count(); ++i) v[i] = int16_t(m_values[i]);
        return new DC3SignedShort(m_tag, m_length, Count(), v.data());
    }
    // Any representation except 1 gives US.
    return new DC3UnsignedShort(m_tag, m_length, Count(), Values());
}

void DC3OtherWordList::PrintLine(std::ostream& out) { DC3NumberAttribute::PrintLine(out); }
