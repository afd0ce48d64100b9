/*
 * Builds, counts and serialises the linked list of items behind a sequence attribute. Both Write
 * overrides go through WriteSequence, which emits sequence and non-empty items with undefined
 * length, so no size is computed beforehand and delimiters close each level. Nested sequences
 * recurse through their own Write.
 */
#include "kivra/dicom/DC3SequenceOfItems.h"
#include <ostream>
#include "kivra/dicom/DC3ListofAttributes.h"
#include "kivra/dicom/DC3ostream.h"

DC3Item::~DC3Item() { delete dataSet; }

DC3ItemList::~DC3ItemList() {
    while (m_head) {
        DC3Item* n = m_head->next;
        delete m_head;
        m_head = n;
    }
}

void DC3ItemList::AppendItem(DC3Item* item) {
    if (!item) return;
    // Cutting the old link makes the item the new end, so it must not still sit in another list.
    item->next = nullptr;
    if (m_tail) m_tail->next = item;
    else m_head = item;
    m_tail = item;
}

uint16_t DC3SequenceOfItems::GetValueCount() {
    uint32_t n = 0;
    for (DC3Item* i = m_head; i; i = i->next) ++n;
    // Saturates instead of wrapping: 65536 items report 65535, not 0.
    return n > 0xFFFF ? 0xFFFF : uint16_t(n);
}

void DC3SequenceOfItems::PrintLine(std::ostream& out) { DC3Attribute::PrintLine(out); }

void DC3SequenceOfItems::Seek(uint32_t index) {
    // An index past the last item leaves the cursor null, so HasCurrent() returns 0.
    m_cursor = m_head;
    while (index-- > 0 && m_cursor) m_cursor = m_cursor->next;
}

namespace {
void WriteItemTag(DC3ostream& out, uint16_t element, uint32_t length) {
    DC3Tag(0xFFFE, element).Write(out);
    out.WriteU32(length);
}

int WriteSequence(DC3SequenceOfItems& seq, DC3ostream& out, const char* vr) {
    seq.SetLength(DC3_UNDEFINED_LENGTH);
    WriteElementHeader(seq, out, vr);
    int ok = 1;
    for (DC3Item* item = seq.FirstItem(); item; item = item->next) {
        // An empty item keeps its place: later items keep their index.
        if (!item->dataSet || !item->dataSet->First()) {
            WriteItemTag(out, 0xE000, 0);
            continue;
        }
        WriteItemTag(out, 0xE000, DC3_UNDEFINED_LENGTH);
        // A failed attribute clears ok but writing continues, so the delimiters still follow.
        for (DC3Attribute* a = item->dataSet->First(); a; a = item->dataSet->NextAttribute())
            if (!a->Write(out)) ok = 0;
        WriteItemTag(out, 0xE00D, 0);
    }
    WriteItemTag(out, 0xE0DD, 0);
    return ok;
}
}  // namespace

int DC3SequenceOfItems::Write(DC3ostream& out) { return WriteSequence(*this, out, nullptr); }

int DC3UnknownSequence::Write(DC3ostream& out) { return WriteSequence(*this, out, "SQ"); }

void DC3SequenceOfItems::SetSourceStream(DC3istream* stream) {
    for (DC3Item* i = m_head; i; i = i->next)
        if (i->dataSet) i->dataSet->AttachStream(stream);
}
