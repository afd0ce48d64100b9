#include "kivra/dicom/DC3Reader.h"
#include <cstring>
#include <istream>
#include <memory>
#include <new>
#include "kivra/dicom/DC3AttributeTag.h"
#include "kivra/dicom/DC3Dictionary.h"
#include "kivra/dicom/DC3FloatingPointDouble.h"
#include "kivra/dicom/DC3FloatingPointSingle.h"
#include "kivra/dicom/DC3ListofAttributes.h"
#include "kivra/dicom/DC3OtherByteString.h"
#include "kivra/dicom/DC3OtherFloatString.h"
#include "kivra/dicom/DC3OtherWordString.h"
#include "kivra/dicom/DC3PrivateDictionary.h"
#include "kivra/dicom/DC3SequenceOfItems.h"
#include "kivra/dicom/DC3SignedLong.h"
#include "kivra/dicom/DC3SignedShort.h"
#include "kivra/dicom/DC3StringAttribute.h"
#include "kivra/dicom/DC3Tags.h"
#include "kivra/dicom/DC3UnsignedLong.h"
#include "kivra/dicom/DC3UnsignedShort.h"
#include "kivra/dicom/DC3istream.h"

namespace {

constexpr uint16_t VR(char a, char b) { return uint16_t((uint8_t(a) << 8) | uint8_t(b)); }
uint16_t VR(const char* s) { return s && s[0] && s[1] ? VR(s[0], s[1]) : 0; }

using AttributePtr = std::unique_ptr<DC3Attribute>;

// The attribute ReadDataElement hands to its caller, owned.
struct Element {
    bool tagRead = false;  // the call's result: a tag was read into tag
    DC3Tag tag;
    AttributePtr attribute;
    int error = 0;
};

Element ReadElement(DC3istream& in, DC3PrivateCreators* creators) {
    Element e;
    DC3Attribute* a = nullptr;
    e.tagRead = ReadDataElement(&in, creators, &e.tag, &a, &e.error) != 0;
    e.attribute.reset(a);
    return e;
}

struct Header {
    DC3Tag tag;
    uint16_t vr = 0;  // two letters, 0 for none
    uint32_t length = 0;
};

// VR from the dictionaries: private creators' VR, private dictionary, group
// length table; the standard dictionary for the rest.
uint16_t DictionaryVR(DC3Tag tag, const DC3PrivateCreators* creators) {
    if (tag.IsPrivate()) {
        if (tag.element >= 0x0010 && tag.element <= 0x00FF) return VR('L', 'O');
        if (tag.element >= 0x1000) return VR(DC3PrivateDictionary::GetVR(tag, creators));
        return VR(DC3GroupLengthTable::GetVR(tag.element));
    }
    return VR(DC3Dictionary::GetVR(tag));
}

bool IsLongForm(uint16_t vr) {
    const char s[3] = {char(vr >> 8), char(vr & 0xFF), 0};
    return DC3IsLongFormVR(s);
}

// VR and length after the tag. False when the stream failed.
bool ReadVRAndLength(DC3istream& in, const DC3PrivateCreators* creators, Header& h) {
    if (in.IsExplicit()) {
        uint8_t v[2];
        in.Read(v, 2);
        if (!in.Good()) return false;
        if (v[0] >= 0x41 && v[1] >= 0x41) {
            h.vr = VR(char(v[0]), char(v[1]));
            if (IsLongForm(h.vr)) {
                uint8_t reserved[2];
                in.Read(reserved, 2);
                if (!in.Good()) return false;
                h.length = in.ReadU32();
            } else {
                h.length = in.ReadU16();
            }
            return in.Good();
        }
        if (v[0] == 0 && v[1] == 0) {
            // A zero VR keeps the short form.
            h.vr = 0;
            h.length = in.ReadU16();
            return in.Good();
        }
        // Not a VR: this element is implicit.
        in.Back(2);
    }
    h.vr = DictionaryVR(h.tag, creators);
    if (!h.vr) h.vr = VR('U', 'N');
    h.length = in.ReadU32();
    return in.Good();
}

bool IsPrivateCreator(DC3Tag t) {
    return (t.group & 1) && t.group >= 0x0003 && t.group <= 0xFFFD && t.element >= 0x0010 && t.element <= 0x00FF;
}

std::unique_ptr<DC3StringAttribute> NewText(uint16_t vr, DC3Tag t, uint32_t len) {
    switch (vr) {
    case VR('A', 'E'): return std::make_unique<DC3ApplicationEntity>(t, len);
    case VR('A', 'S'): return std::make_unique<DC3AgeString>(t, len);
    case VR('C', 'S'): return std::make_unique<DC3CodeString>(t, len);
    case VR('D', 'A'): return std::make_unique<DC3Date>(t, len);
    case VR('D', 'S'): return std::make_unique<DC3DecimalString>(t, len);
    case VR('D', 'T'): return std::make_unique<DC3DateTime>(t, len);
    case VR('I', 'S'): return std::make_unique<DC3IntegerString>(t, len);
    case VR('L', 'O'): return std::make_unique<DC3LongString>(t, len);
    case VR('P', 'N'): return std::make_unique<DC3PersonName>(t, len);
    case VR('S', 'H'): return std::make_unique<DC3ShortString>(t, len);
    case VR('T', 'M'): return std::make_unique<DC3Time>(t, len);
    case VR('U', 'I'): return std::make_unique<DC3UniqueIdentifier>(t, len);
    case VR('L', 'T'): return std::make_unique<DC3LongText>(t, len);
    case VR('S', 'T'): return std::make_unique<DC3ShortText>(t, len);
    default: return nullptr;
    }
}

// Undefined-length UN in an explicit syntax holds implicit little endian data (PS3.5 6.2.2).
void ReadUnknownSequence(DC3SequenceOfItems* seq, DC3istream& in) {
    const DC3TransferSyntax* implicitLE = &g_dc3TransferSyntaxes[0];
    const DC3TransferSyntax* old = in.SetCurrentSyntax(in.IsExplicit() ? implicitLE : in.Syntax());
    ReadItems(seq, &in, DC3_UNDEFINED_LENGTH);
    in.SetCurrentSyntax(old);
}

// Numbers of class N, or null (*error set) when their read failed.
template <typename N>
AttributePtr ReadNumbersAs(DC3istream& in, DC3Tag t, uint32_t len, int* error) {
    auto n = std::make_unique<N>(t, len);
    if (!n->ReadNumbers(in, len)) {
        *error = 1;
        return nullptr;
    }
    return n;
}

// A value through ReadInMemory (memory for short ones), or null (*error set) when that failed.
template <typename A>
AttributePtr ReadInMemoryAs(DC3istream& in, DC3Tag t, uint32_t len, int* error) {
    auto a = std::make_unique<A>(t, 0u);
    a->SetLength(len);
    if (!a->ReadInMemory(in, len)) {
        *error = 1;
        return nullptr;
    }
    return a;
}

// A value left in the file: the attribute remembers where it lies.
template <typename A>
AttributePtr LoadAs(DC3istream& in, DC3Tag t, uint32_t len) {
    auto a = std::make_unique<A>(t, len);
    a->LoadValue(in, len);
    return a;
}

// Reads the value of a header into a new attribute. *error as ReadDataElement.
AttributePtr ReadValue(DC3istream& in, const Header& h, int* error) {
    const DC3Tag t = h.tag;
    const uint32_t len = h.length;
    const bool undefined = len == DC3_UNDEFINED_LENGTH;
    const bool native = in.Syntax() ? in.Syntax()->native != 0 : true;
    const uint16_t vr = h.vr;

    auto misaligned = [&](uint32_t size) {
        if (!undefined && len % size) {
            in.Skip(len);
            *error = 1;
            return true;
        }
        return false;
    };
    auto sequence = [&](std::unique_ptr<DC3SequenceOfItems> seq, bool unknown) -> AttributePtr {
        if (in.depth >= DC3_MAX_SEQUENCE_DEPTH) {
            if (undefined) SkipUndefinedLength(in);
            else in.Skip(len);
            *error = 1;
            return nullptr;
        }
        if (unknown && undefined) ReadUnknownSequence(seq.get(), in);
        else ReadItems(seq.get(), &in, len);
        return seq;
    };

    // Undefined length is meaningful for SQ, UN and pixel data; any other VR
    // with it is read as a sequence of items rather than as 4 GB of value.
    if (undefined && vr != VR('S', 'Q') && vr != VR('U', 'N') && vr != VR('O', 'B') && vr != VR('O', 'W') &&
        vr != VR('O', 'X') && vr != VR('X', 'O') && vr != VR('U', 'T') && vr != VR('O', 'F') && vr != VR('O', 'D'))
        return sequence(std::make_unique<DC3UnknownSequence>(t), true);

    if (std::unique_ptr<DC3StringAttribute> text = NewText(vr, t, len)) {
        if (!text->ReadText(in, len)) {
            *error = 1;
            return nullptr;
        }
        return text;
    }
    switch (vr) {
    case VR('U', 'T'): return ReadInMemoryAs<DC3UnlimitedText>(in, t, len, error);
    case VR('O', 'B'): return ReadInMemoryAs<DC3OtherByteString>(in, t, len, error);
    case VR('O', 'F'): return ReadInMemoryAs<DC3OtherFloatString>(in, t, len, error);
    case VR('O', 'D'): return ReadInMemoryAs<DC3OtherDoubleString>(in, t, len, error);
    case VR('A', 'T'): {
        auto a = std::make_unique<DC3AttributeTag>(t, len);
        if (!a->ReadTags(in, len)) {
            *error = 1;
            return nullptr;
        }
        return a;
    }
    case VR('U', 'S'): return misaligned(2) ? nullptr : ReadNumbersAs<DC3UnsignedShort>(in, t, len, error);
    case VR('X', 'S'): return misaligned(2) ? nullptr : ReadNumbersAs<DC3USorSS>(in, t, len, error);
    case VR('S', 'S'): return misaligned(2) ? nullptr : ReadNumbersAs<DC3SignedShort>(in, t, len, error);
    case VR('U', 'L'): return misaligned(4) ? nullptr : ReadNumbersAs<DC3UnsignedLong>(in, t, len, error);
    case VR('X', 'L'): return misaligned(4) ? nullptr : ReadNumbersAs<DC3ULorSL>(in, t, len, error);
    case VR('S', 'L'): return misaligned(4) ? nullptr : ReadNumbersAs<DC3SignedLong>(in, t, len, error);
    case VR('F', 'L'): return misaligned(4) ? nullptr : ReadNumbersAs<DC3FloatingPointSingle>(in, t, len, error);
    case VR('F', 'D'): return misaligned(8) ? nullptr : ReadNumbersAs<DC3FloatingPointDouble>(in, t, len, error);
    case VR('O', 'W'):
        if (undefined && !native && t == dc3tag::PixelData) {
            auto a = std::make_unique<DC3OtherByteString>(t, 0u);
            a->SetLength(len);
            a->LoadValue(in, len);
            return a;
        }
        [[fallthrough]];
    case VR('X', 'O'): return misaligned(2) ? nullptr : LoadAs<DC3OtherWordString>(in, t, len);
    case VR('O', 'X'):
        if (native) return misaligned(2) ? nullptr : LoadAs<DC3OtherWordString>(in, t, len);
        return ReadInMemoryAs<DC3OtherByteString>(in, t, len, error);
    case VR('S', 'Q'): return sequence(std::make_unique<DC3SequenceOfItems>(t), false);
    case VR('U', 'N'):
        if (undefined) return sequence(std::make_unique<DC3UnknownSequence>(t), true);
        [[fallthrough]];
    // Newer VRs of the standard: kept unread in the file and written back as UN.
    case VR('O', 'L'):
    case VR('O', 'V'):
    case VR('U', 'C'):
    case VR('U', 'R'):
    case VR('S', 'V'):
    case VR('U', 'V'): return LoadAs<DC3Unknown>(in, t, len);
    case VR('S', 'X'): in.Skip(len); return nullptr;
    default:
        if (len <= 512) {
            uint8_t scratch[512];
            in.Read(scratch, len);
        } else {
            in.Skip(len);
        }
        *error = 1;
        return nullptr;
    }
}

// A defined-length sequence or item bounds what is read inside it, nested
// undefined-length values included: a value that claims more than its container
// is cut there, so no byte is parsed twice at different levels.
class ContainerScope {
public:
    ContainerScope(DC3istream& in, int64_t start, uint32_t length) : m_in(in), m_outer(in.containerEnd) {
        if (length != DC3_UNDEFINED_LENGTH && start >= 0) {
            const int64_t end = start + int64_t(length);
            if (m_outer < 0 || end < m_outer) m_in.containerEnd = end;
        }
    }
    ~ContainerScope() { m_in.containerEnd = m_outer; }
    ContainerScope(const ContainerScope&) = delete;
    ContainerScope& operator=(const ContainerScope&) = delete;
    bool Reached() const { return m_in.containerEnd >= 0 && m_in.Tell() >= m_in.containerEnd; }

private:
    DC3istream& m_in;
    const int64_t m_outer;
};

}  // namespace

int ReadDataElement(DC3istream* stream, DC3PrivateCreators* creators, DC3Tag* tagOut, DC3Attribute** attribute,
                    int* errorOut) {
    int dummyError = 0;
    int* error = errorOut ? errorOut : &dummyError;
    *attribute = nullptr;
    *error = 0;
    DC3istream& in = *stream;
    Header h;
    h.tag.Read(in);
    if (!in.Good()) return 0;

    if (!in.IsSwitched() && h.tag.group != 0x0002 && !in.HasPendingSyntax() && in.IsExplicit() && in.Syntax() &&
        in.Syntax()->uid && std::strcmp(in.Syntax()->uid, DC3_AUTO_SYNTAX_UID) != 0) {
        // A meta group without Transfer Syntax UID: take the data set's VR form from
        // its first element, as detection does for the meta group.
        uint8_t v[2] = {0, 0};
        in.Read(v, 2);
        const bool letters = in.Good() && v[0] >= 'A' && v[0] <= 'Z' && v[1] >= 'A' && v[1] <= 'Z';
        in.ClearState();
        in.Back(2);
        if (!letters) in.SetPendingSyntax(FindTransferSyntax("1.2.840.10008.1.2"));
    }
    if (!in.IsSwitched() && h.tag.group != 0x0002 && in.HasPendingSyntax()) {
        const bool wasLittle = in.ByteOrder() == 0;
        in.SwitchToPendingSyntax();
        if (in.Syntax()->codec == DC3CodecDeflate) {
            in.Back(4);
            if (!in.Inflate()) {
                in.GetStream()->setstate(std::ios::failbit);
                *error = 1;
                return 0;
            }
            h.tag.Read(in);
            if (!in.Good()) return 0;
        } else if ((in.ByteOrder() == 0) != wasLittle) {
            h.tag.Swap();
        }
    }
    *tagOut = h.tag;

    if (h.tag.group == 0xFFFE && (h.tag.element == 0xE000 || h.tag.element == 0xE00D || h.tag.element == 0xE0DD)) {
        const uint32_t len = in.ReadU32();
        if (!in.Good()) return h.tag.element == 0xE000 ? 1 : 0;
        if (h.tag.element == 0xE000 && len != DC3_UNDEFINED_LENGTH) in.Skip(len);
        return 1;
    }

    if (!ReadVRAndLength(in, creators, h)) return 1;
    if (h.tag == DC3Tag(0, 0) && h.length == 0) return 1;

    AttributePtr a = ReadValue(in, h, error);

    if (a && in.IsExplicit() && h.vr == VR('U', 'L') && h.tag == DC3Tag(0, 0)) {
        // The rest of a command group.
        const uint32_t skip = a->GetUInt();
        if (skip) in.Skip(skip);
    }
    if (a && !in.Good()) {
        *error = 1;
        return 1;
    }
    if (a && h.tag == dc3tag::TransferSyntaxUID && !in.IsSwitched()) {
        const char* uid = a->IsText() ? a->GetText() : nullptr;
        if (uid && LookupTransferSyntax(uid)) in.SetPendingSyntax(FindTransferSyntax(uid));
        else *error = 1;
    }
    if (a && IsPrivateCreator(h.tag)) {
        const char* text = a->IsText() ? a->GetText() : nullptr;
        if (text && creators) creators->Add(h.tag, text);
        else *error = 1;
    }
    *attribute = a.release();
    return 1;
}

void ReadItems(DC3SequenceOfItems* sequence, DC3istream* stream, uint32_t length) {
    if (length == 0) return;
    DC3istream& in = *stream;
    ++in.depth;
    const int64_t start = in.Tell();
    const bool undefined = length == DC3_UNDEFINED_LENGTH;
    const ContainerScope scope(in, start, length);
    for (;;) {
        if (scope.Reached()) break;
        DC3Tag t;
        t.Read(in);
        const uint32_t itemLength = in.ReadU32();
        if (!in.Good()) break;
        if (t != dc3tag::Item) {
            // Anything but an item or the delimiter is the next element: leave it unread.
            if (t != dc3tag::SequenceDelimitationItem && t != dc3tag::ItemDelimitationItem) in.Back(8);
            break;
        }
        auto item = std::make_unique<DC3Item>();
        ReadItem(item.get(), &in, itemLength);
        sequence->AppendItem(item.release());
        if (!(undefined || in.Tell() - start < int64_t(length)) || !in.Good()) break;
    }
    // A defined-length sequence ends where its length says, whatever it held.
    if (!undefined && in.Good() && start >= 0 && start + int64_t(length) <= in.Size() &&
        in.Tell() != start + int64_t(length))
        in.SeekTo(start + int64_t(length));
    --in.depth;
}

void ReadItem(DC3Item* item, DC3istream* stream, uint32_t length) {
    if (length == 0) return;
    DC3istream& in = *stream;
    const int64_t start = in.Tell();
    const bool undefined = length == DC3_UNDEFINED_LENGTH;
    const ContainerScope scope(in, start, length);
    DC3PrivateCreators creators;
    for (;;) {
        if (scope.Reached()) break;
        Element e = ReadElement(in, &creators);
        const DC3Tag t = e.tagRead ? e.tag : DC3Tag();
        if (e.attribute) {
            if (e.attribute->GetTag() == DC3Tag(0, 0)) break;
            if (!item->dataSet) item->dataSet = new DC3ListofAttributes;
            item->dataSet->Adopt(std::move(e.attribute));
        }
        if (in.AtEnd()) {
            in.ClearState();
            break;
        }
        if (!(undefined || in.Tell() - start < int64_t(length)) || t.group == 0xFFFE || !in.Good()) break;
    }
    if (item->dataSet) item->dataSet->Creators().TakeFrom(creators);
}

void SkipUndefinedLength(DC3istream& in) {
    // Counts the undefined-length containers still open: the value itself,
    // undefined-length items (closed by E00D) and sequences (closed by E0DD).
    int64_t open = 1;
    while (open > 0 && in.Good()) {
        Header h;
        h.tag.Read(in);
        if (!in.Good()) break;
        if (h.tag.group == 0xFFFE) {
            const uint32_t len = in.ReadU32();
            if (!in.Good()) break;
            if (h.tag.element == 0xE00D || h.tag.element == 0xE0DD) --open;
            else if (len == DC3_UNDEFINED_LENGTH) ++open;
            else in.Skip(len);
            continue;
        }
        if (open == 1) break;  // only items and the delimiter belong at the top
        if (!ReadVRAndLength(in, nullptr, h)) break;
        if (h.length == DC3_UNDEFINED_LENGTH) ++open;
        else in.Skip(h.length);
    }
}

int ReadDataSet(DC3istream* stream, DC3ListofAttributes* dataSet) {
    if (!stream || !dataSet || !stream->Syntax()) return 1;
    // Zero bytes read as empty (0000,0000) elements, 8 bytes each: a run
    // longer than any padding is no data set (a sparse file of gigabytes of
    // zeros would otherwise be walked element by element).
    constexpr int kMaxEmptyElements = 512;
    int empty = 0;
    for (;;) {
        const int64_t before = stream->Tell();
        Element e = ReadElement(*stream, &dataSet->Creators());
        if (stream->AtEnd()) break;
        if (!stream->Good()) return 0;
        empty = !e.attribute && e.tag == DC3Tag(0, 0) && stream->Tell() - before <= 8 ? empty + 1 : 0;
        if (empty > kMaxEmptyElements) {
            if (std::istream* s = stream->GetStream()) s->setstate(std::ios::failbit);
            return 0;
        }
        if (e.attribute) dataSet->Adopt(std::move(e.attribute));
    }
    stream->ClearState();
    return 1;
}

int ReadDicomFile(const char* fileName, DC3ListofAttributes* dataSet) {
    if (!dataSet) return 0;
    int result = 1;
    try {
        DC3ifstream in;
        if (in.Open(fileName, nullptr)) result = ReadDataSet(&in, dataSet);
    } catch (...) {  // out of memory: what was read stays, the call fails
        result = 0;
    }
    // The stream is closed: no attribute may keep pointing at it.
    dataSet->AttachStream(nullptr);
    dataSet->SetFileName(fileName);
    return result;
}

std::unique_ptr<DC3ifstream> OpenDataSetStream(const char* fileName) {
    std::unique_ptr<DC3ifstream> in(new (std::nothrow) DC3ifstream);
    if (!in) return nullptr;
    try {
        if (!in->Open(fileName, nullptr)) return nullptr;
        // Walk the meta group so that the stream switches (and inflates) as the reader did.
        const int64_t start = in->Tell();
        DC3PrivateCreators creators;
        for (int guard = 0; guard < 1000 && in->Good() && !in->IsSwitched(); ++guard) {
            const Element e = ReadElement(*in, &creators);
            if (!e.tagRead || e.tag.group != 0x0002) break;
        }
        in->ClearState();
        if (!in->IsSwitched()) in->SeekTo(start);
    } catch (...) {
        return nullptr;
    }
    return in;
}
