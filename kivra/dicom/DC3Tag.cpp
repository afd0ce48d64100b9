/*
 * Reads, writes and prints tags. Reading and writing follow the stream's byte order, while the
 * print methods choose a name source by tag kind: the standard dictionary for non-private groups,
 * and for private ones a fixed creator name, the group length table or the private dictionary,
 * depending on the element.
 */
#include "kivra/dicom/DC3Tag.h"
#include <iomanip>
#include <ostream>
#include "kivra/dicom/DC3Dictionary.h"
#include "kivra/dicom/DC3PrivateDictionary.h"
#include "kivra/dicom/DC3istream.h"
#include "kivra/dicom/DC3ostream.h"

void DC3Tag::Read(DC3istream& in) {
    uint8_t b[4] = {0, 0, 0, 0};
    in.Read(b, 4);
    if (!in.Good()) {
        group = element = 0;
        return;
    }
    // Order 2 rearranges only wider values, so 16-bit halves read as in order 1: 00 08 00 10 gives
    // (0008,0010).
    const int order = in.ByteOrder() != 0 ? 1 : 0;
    group = dc3::Load16(b, order);
    element = dc3::Load16(b + 2, order);
}

void DC3Tag::Write(DC3ostream& out) const {
    // The syntax must be selected before the first WriteU16, since it governs how the tag itself
    // is encoded.
    if (group == 0x0002) out.UseMetaSyntax();
    else out.UseDataSetSyntax();
    out.WriteU16(group);
    out.WriteU16(element);
}

void DC3Tag::Swap() {
    group = uint16_t((group >> 8) | (group << 8));
    element = uint16_t((element >> 8) | (element << 8));
}

void DC3Tag::Print(std::ostream& out) const {
    // setw lasts for one output only and is repeated, whereas base and fill persist and are reset
    // at the end.
    out << '(' << std::hex << std::nouppercase << std::setfill('0') << std::setw(4) << group << ',' << std::setw(4)
        << element << ") " << std::dec << std::setfill(' ');
}

void DC3Tag::PrintWithVR(std::ostream& out) const {
    Print(out);
    const char* vr = nullptr;
    const char* keyword = nullptr;
    if (IsPrivate()) {
        if (element >= 0x0010 && element <= 0x00FF) {
            vr = "LO";
            keyword = "PrivateCreator";
        } else if (element < 0x1000) {
            // Reached for elements 0000-000F and 0100-0FFF, on either side of the creator range.
            vr = DC3GroupLengthTable::GetVR(element);
            keyword = DC3GroupLengthTable::GetKeyword(element);
        } else {
            vr = "un";
        }
    } else {
        vr = DC3Dictionary::GetVR(*this);
        keyword = DC3Dictionary::GetKeyword(*this);
    }
    out << (vr ? vr : "") << ' ' << (keyword ? keyword : "") << ' ';
}

void DC3Tag::PrintName(std::ostream& out, const DC3PrivateCreators* creators) const {
    const char* name = nullptr;
    if (IsPrivate()) {
        if (element >= 0x0010 && element <= 0x00FF) name = "PrivateCreator";
        else if (element < 0x1000) name = DC3GroupLengthTable::GetKeyword(element);
        else name = DC3PrivateDictionary::GetKeyword(*this, creators);
        if (!name) name = "Private";
    } else {
        name = DC3Dictionary::GetKeyword(*this);
        if (!name) name = "(unknown)";
    }
    out << name;
}
