/*
 * Keeps the attributes of a data set in a singly linked list sorted by tag, and deletes them with
 * the list. While attributes arrive in tag order, a vector of keys and nodes serves look-ups by
 * binary search. An insert before the tail or a removal drops that vector, and look-ups then walk
 * the list from the nearest known node before the tag. The typed getters all go through FirstValue
 * and so move the list cursor, which means that calling one between First and NextAttribute
 * disturbs the walk.
 */
#include "kivra/dicom/DC3ListofAttributes.h"
#include <algorithm>
#include <new>
#include "kivra/dicom/DC3Attribute.h"
#include "kivra/dicom/DC3SequenceOfItems.h"
#include "kivra/dicom/DC3Tags.h"

// Deletes the attributes only: the base destructor runs afterwards and frees the nodes, so the
// links are still valid here.
DC3ListofAttributes::~DC3ListofAttributes() {
    for (Node* n = m_head; n; n = n->next) delete n->value.attribute;
}

namespace {
// Data set order as one number: group, then element.
uint32_t OrderKey(DC3Tag t) { return (uint32_t(t.group) << 16) | t.element; }
}  // namespace

// On 1 nothing was linked and the caller still owns the attribute. An insert puts the cursor back
// on the head, so a walk in progress starts over.
int DC3ListofAttributes::Insert(DC3Attribute* attribute) {
    if (!attribute) return 1;
    Node* node = new (std::nothrow) Node{{attribute}, nullptr};
    if (!node) return 1;
    const DC3Tag t = attribute->GetTag();
    try {
        // Files come in tag order: appending behind the tail is the common case.
        if (!m_head) {
            m_head = m_tail = node;
            KeepOrder(t, node);
        } else if (!(t < m_tail->value.attribute->GetTag())) {
            m_tail->next = node;
            m_tail = node;
            KeepOrder(t, node);
        } else {
            // m_order grows only at its end; a node placed before the tail would break the sorting
            // that the binary search relies on.
            DropOrder();
            if (m_lastOfTag.empty())
                for (Node* n = m_head; n; n = n->next) m_lastOfTag[OrderKey(n->value.attribute->GetTag())] = n;
            // After the last node whose tag is not greater.
            auto after = m_lastOfTag.upper_bound(OrderKey(t));
            // With keys 10, 20, 20, 30 and a new 20, the bound is the entry of 30 and the entry
            // before it is the second 20, so the node goes behind that one. A new 5 has no entry
            // before it and becomes the head. The tail never changes on this path.
            Node* prev = after == m_lastOfTag.begin() ? nullptr : std::prev(after)->second;
            node->next = prev ? prev->next : m_head;
            if (prev) prev->next = node;
            else m_head = node;
        }
        // The node now stands behind any others of its tag, so it takes over the entry. An empty
        // index stays empty until an insert out of order needs it.
        if (!m_lastOfTag.empty()) m_lastOfTag[OrderKey(t)] = node;
    } catch (...) {  // out of memory for an index: the list stays whole without it
        m_lastOfTag.clear();
        DropOrder();
    }
    m_cursor = m_head;
    return 0;
}

void DC3ListofAttributes::KeepOrder(DC3Tag tag, Node* node) {
    if (m_ordered) m_order.emplace_back(OrderKey(tag), node);  // may throw: Insert drops the index
}

void DC3ListofAttributes::DropOrder() {
    m_ordered = false;
    // Swapping with an empty vector gives the memory back, which clear() would not do, and
    // allocates nothing, so it can also run in Insert's catch block.
    std::vector<std::pair<uint32_t, Node*>>().swap(m_order);
}

DC3Attribute* DC3ListofAttributes::FindAttribute(DC3Tag tag) {
    if (m_ordered) {
        // The first node of the tag: equal tags keep their list order.
        const uint32_t key = OrderKey(tag);
        const auto it = std::lower_bound(m_order.begin(), m_order.end(), key,
                                         [](const std::pair<uint32_t, Node*>& e, uint32_t k) { return e.first < k; });
        m_cursor = it != m_order.end() && it->first == key ? it->second : nullptr;
        return m_cursor ? m_cursor->value.attribute : nullptr;
    }
    // Look-ups mostly come in tag order (a module's attributes, then the pixel
    // data, or a run of groups that are absent): a node before the tag is a
    // valid start, since the list is sorted.
    Node* from = m_head;
    // The start must lie strictly before the tag: the cursor may be on the second of two equal
    // tags, and starting there would miss the first.
    if (m_cursor && m_cursor->value.attribute->GetTag() < tag) from = m_cursor;
    // Of the two possible starts the later one wins. A hint exists only while the list has nodes,
    // so from is not null here.
    if (m_hint && m_hint->value.attribute->GetTag() < tag &&
        from->value.attribute->GetTag() < m_hint->value.attribute->GetTag())
        from = m_hint;
    // A tag beyond the tail cannot be present, so the walk is skipped altogether.
    if (m_tail && m_tail->value.attribute->GetTag() < tag) from = nullptr;
    for (Node* n = from; n; n = n->next) {
        const DC3Tag t = n->value.attribute->GetTag();
        if (t == tag) {
            m_cursor = n;
            return n->value.attribute;
        }
        if (tag < t) break;  // the list is sorted
        m_hint = n;
    }
    // After a miss the cursor is off the list, and NextAttribute returns null as well.
    m_cursor = nullptr;
    return nullptr;
}

DC3Attribute* DC3ListofAttributes::First() {
    m_cursor = m_head;
    return Current();
}

DC3Attribute* DC3ListofAttributes::NextAttribute() {
    if (m_cursor) m_cursor = m_cursor->next;
    return Current();
}

template <typename Pred>
void DC3ListofAttributes::RemoveIf(Pred pred) {
    Node* prev = nullptr;
    Node* n = m_head;
    while (n) {
        // Read before the node is deleted below.
        Node* next = n->next;
        if (pred(n->value.attribute)) {
            DropOrder();
            if (prev) prev->next = next;
            else m_head = next;
            // Becomes null when the last remaining node goes, in step with m_head.
            if (m_tail == n) m_tail = prev;
            if (!m_lastOfTag.empty()) {
                // The last of its tag is now the kept node before it, when that has the same tag.
                const DC3Tag t = n->value.attribute->GetTag();
                auto it = m_lastOfTag.find(OrderKey(t));
                if (it != m_lastOfTag.end() && it->second == n) {
                    if (prev && prev->value.attribute->GetTag() == t) it->second = prev;
                    else m_lastOfTag.erase(it);
                }
            }
            delete n->value.attribute;
            delete n;
            // The hint may point at the node just freed.
            m_hint = nullptr;
        } else {
            prev = n;
        }
        n = next;
    }
    m_cursor = m_head;
}

void DC3ListofAttributes::RemoveAttribute(DC3Tag tag) {
    RemoveIf([tag](DC3Attribute* a) { return a->GetTag() == tag; });
}

// Deletes every attribute with this tag first, so the one passed in must not be in the list
// already. The old ones are gone even when the insert then fails.
int DC3ListofAttributes::ReplaceAttribute(DC3Attribute* attribute) {
    if (!attribute) return 1;
    RemoveAttribute(attribute->GetTag());
    return Insert(attribute);
}

// Ownership is released only after Insert has returned 0; otherwise the unique_ptr frees the
// attribute on return.
bool DC3ListofAttributes::Adopt(std::unique_ptr<DC3Attribute> attribute) {
    if (Insert(attribute.get()) != 0) return false;
    attribute.release();
    return true;
}

bool DC3ListofAttributes::AdoptReplacing(std::unique_ptr<DC3Attribute> attribute) {
    if (ReplaceAttribute(attribute.get()) != 0) return false;
    attribute.release();
    return true;
}

void DC3ListofAttributes::SetFileName(const char* fileName) { m_fileName.reset(DC3CopyText(fileName)); }

int DC3ListofAttributes::AttachStream(DC3istream* stream) {
    for (Node* n = m_head; n; n = n->next) n->value.attribute->SetSourceStream(stream);
    return 0;
}

// Element 0 holds the group length: (0008,0000) goes, while (0002,0000) stays because the file
// meta group needs its length.
void DC3ListofAttributes::RemoveGroupLengths() {
    RemoveIf([](DC3Attribute* a) { return a->GetTag().element == 0 && a->GetTag().group != 0x0002; });
}

void DC3ListofAttributes::RemoveMetaGroup() {
    RemoveIf([](DC3Attribute* a) { return a->GetTag().group == 0x0002; });
}

void DC3ListofAttributes::RemovePrivate() {
    RemoveIf([](DC3Attribute* a) { return a->GetTag().IsPrivate(); });
}

uint32_t DC3ListofAttributes::Count() const {
    uint32_t c = 0;
    for (Node* n = m_head; n; n = n->next) ++c;
    return c;
}

// An attribute without values counts as missing. Both the list cursor and the attribute's own
// value cursor are moved.
DC3Attribute* DC3ListofAttributes::FirstValue(DC3Tag tag) {
    DC3Attribute* a = FindAttribute(tag);
    if (!a) return nullptr;
    a->Rewind();
    return a->HasCurrent() ? a : nullptr;
}

// Returns -1 for a missing, empty or non-numeric attribute and leaves *value as it was. A null
// value only tests for presence.
int DC3ListofAttributes::GetIntValue(DC3Tag tag, int32_t* value) {
    DC3Attribute* a = FirstValue(tag);
    if (!a || !(a->IsBinaryNumber() || a->IsNumericText())) return -1;
    if (value) *value = a->GetInt();
    return 0;
}

int DC3ListofAttributes::GetUShortValue(DC3Tag tag, uint16_t* value) {
    int32_t v = 0;
    if (GetIntValue(tag, &v) != 0) return -1;
    // Keeps the low 16 bits: -1 becomes 65535 and 70000 becomes 4464.
    if (value) *value = uint16_t(v);
    return 0;
}

int DC3ListofAttributes::GetTextValue(DC3Tag tag, char** text) {
    DC3Attribute* a = FirstValue(tag);
    if (!a) return -1;
    char* t = a->IsText() ? a->GetTextCopy() : (a->IsBinaryNumber() ? a->GetFormattedText() : nullptr);
    if (!t) return -1;
    // The copy passes to the caller; without a place to put it, it is freed here.
    if (text) *text = t;
    else delete[] t;
    return 0;
}

const char* DC3ListofAttributes::GetText(DC3Tag tag, const char* defaultText) {
    DC3Attribute* a = FirstValue(tag);
    const char* t = a ? a->GetText() : nullptr;
    return t ? t : defaultText;
}

float DC3ListofAttributes::GetFloat(DC3Tag tag, float defaultValue) {
    DC3Attribute* a = FirstValue(tag);
    if (!a || !(a->IsBinaryNumber() || a->IsNumericText())) return defaultValue;
    return a->GetFloat();
}

// Unlike GetFloat, this does not check for a numeric type: the default covers only a missing or
// empty attribute, and the conversion is left to the attribute.
int32_t DC3ListofAttributes::GetInt(DC3Tag tag, int32_t defaultValue) {
    DC3Attribute* a = FirstValue(tag);
    return a ? a->GetInt() : defaultValue;
}

uint16_t DC3ListofAttributes::GetUShort(DC3Tag tag, uint16_t defaultValue) {
    DC3Attribute* a = FirstValue(tag);
    return a ? a->GetUShort() : defaultValue;
}

namespace {
DC3ListofAttributes* FirstItemOfMacro(DC3ListofAttributes* item, DC3Tag macroTag) {
    if (!item) return nullptr;
    // The cast gives null both for a missing attribute and for one that is not a sequence.
    auto* macro = dynamic_cast<DC3SequenceOfItems*>(item->FindAttribute(macroTag));
    if (!macro) return nullptr;
    macro->Rewind();
    DC3Item* first = macro->CurrentItem();
    return first ? first->dataSet : nullptr;
}
}  // namespace

// The frame's own item takes precedence over the shared one. Without the macro in either, the data
// set itself is returned, so attributes at its top level are still found. Null comes back only for
// a null data set.
DC3ListofAttributes* FindFunctionalGroup(DC3ListofAttributes* dataSet, DC3Tag macroTag, uint32_t frame) {
    if (!dataSet) return nullptr;
    if (auto* perFrame = dynamic_cast<DC3SequenceOfItems*>(
            dataSet->FindAttribute(dc3tag::PerFrameFunctionalGroupsSequence.Value()))) {
        // Frames count from 1 and items from 0: frame 3 is item 2.
        perFrame->Seek(frame - 1);
        if (DC3Item* item = perFrame->CurrentItem())
            if (DC3ListofAttributes* found = FirstItemOfMacro(item->dataSet, macroTag)) return found;
    }
    if (auto* shared =
            dynamic_cast<DC3SequenceOfItems*>(dataSet->FindAttribute(dc3tag::SharedFunctionalGroupsSequence.Value()))) {
        shared->Rewind();
        if (DC3Item* item = shared->CurrentItem())
            if (DC3ListofAttributes* found = FirstItemOfMacro(item->dataSet, macroTag)) return found;
    }
    return dataSet;
}
