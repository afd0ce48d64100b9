/*
 * Supplies the default behaviour of a data element and the encoding of its header.
 * WriteElementHeader settles the even length first, then the VR, and last the width of the length
 * field, since each choice depends on the one before.
 */
#include "kivra/dicom/DC3Attribute.h"
#include <cstring>
#include <ostream>
#include "kivra/dicom/DC3ostream.h"

bool DC3IsLongFormVR(const char* vr) {
    // Only the first two characters count; a shorter text is not a long form.
    if (!vr || !vr[0] || !vr[1]) return false;
    // OB OD OF OW SQ UN UT, the toolkit's OX/XO (written as OW), and the newer
    // OL OV UC UR SV UV of the standard.
    static const char* const kLong[] = {"OB", "OD", "OF", "OW", "OX", "XO", "SQ", "UN",
                                        "UT", "OL", "OV", "UC", "UR", "SV", "UV"};
    for (const char* l : kLong)
        if (vr[0] == l[0] && vr[1] == l[1]) return true;
    return false;
}

char* DC3CopyText(const char* text) {
    if (!text) return nullptr;
    const size_t n = std::strlen(text);
    char* copy = new char[n + 1];
    std::memcpy(copy, text, n + 1);
    return copy;
}

void DC3Attribute::PrintLine(std::ostream& out) {
    m_tag.PrintWithVR(out);
    const char* vr = GetVR();
    out << "\t VR=<" << (vr ? vr : "") << ">  "
        << " VL=<" << std::hex << m_length << std::dec << ">  ";
}

// The base version writes a header alone and does not call WriteValue.
int DC3Attribute::Write(DC3ostream& out) {
    WriteElementHeader(*this, out);
    return 1;
}

int DC3Attribute::WriteValue(DC3ostream&, int) { return 1; }

void WriteElementHeader(const DC3Attribute& attribute, DC3ostream& out, const char* vrOverride) {
    attribute.GetTag().Write(out);
    uint32_t length = attribute.GetLength();
    // The undefined length is odd too, and adding 1 would wrap it to 0. A length of 5 is announced
    // as 6, but no pad byte is written here.
    if (length != DC3_UNDEFINED_LENGTH && (length & 1)) ++length;
    if (!out.IsExplicit()) {
        out.WriteU32(length);
        return;
    }
    const char* vr = vrOverride ? vrOverride : attribute.GetVR();
    char v[2];
    // The toolkit's own codes must not reach the output, so they become standard VRs here: XS
    // turns into US and XL into UL.
    if (!vr) {
        v[0] = 'U';
        v[1] = 'N';
    } else if (!std::strcmp(vr, "XS")) {
        v[0] = 'U';
        v[1] = 'S';
    } else if (!std::strcmp(vr, "XO") || !std::strcmp(vr, "OX")) {
        v[0] = 'O';
        v[1] = 'W';
    } else if (!std::strcmp(vr, "XL")) {
        v[0] = 'U';
        v[1] = 'L';
    } else {
        v[0] = vr[0];
        v[1] = vr[1];
    }
    // A short-form value past 64 KiB cannot be expressed: write it as UN.
    if (!DC3IsLongFormVR(v) && length > 0xFFFF && length != DC3_UNDEFINED_LENGTH) {
        v[0] = 'U';
        v[1] = 'N';
    }
    out.Write(v, 2);
    // Tested again because the VR may just have become UN: a length of 65535 was rounded to 65536
    // and now needs the 32-bit field.
    if (DC3IsLongFormVR(v)) {
        const uint8_t zero[2] = {0, 0};
        out.Write(zero, 2);
        out.WriteU32(length);
    } else {
        out.WriteU16(uint16_t(length));
    }
}

uint32_t HeaderLength(const DC3TransferSyntax* syntax, const DC3Attribute* attribute) {
    if (!syntax || !syntax->explicitVR) return 8;
    const char* vr = attribute ? attribute->GetVR() : nullptr;
    return !vr || DC3IsLongFormVR(vr) ? 12 : 8;  // a null VR is written as UN
}
