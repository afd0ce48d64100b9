// The data set: attributes kept in tag order, with the private creators read
// with them and the name of the file they came from. Tags are in the library's
// form (group in the low half).
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>
#include "kivra/dicom/DC3PrivateCreators.h"
#include "kivra/dicom/DC3Tag.h"

class DC3Attribute;
class DC3istream;

// Holder of one attribute pointer.
struct DC3AttributePointer {
    DC3Attribute* attribute = nullptr;
};

// Singly linked list of attribute holders with a shared cursor. Frees its nodes,
// not the attributes.
template <typename T>
class GENSortedList {
public:
    struct Node {
        T value;
        Node* next;
    };
    GENSortedList() = default;
    GENSortedList(const GENSortedList&) = delete;
    GENSortedList& operator=(const GENSortedList&) = delete;
    virtual ~GENSortedList() {
        while (m_head) {
            Node* n = m_head->next;
            delete m_head;
            m_head = n;
        }
    }

protected:
    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    Node* m_cursor = nullptr;
};

class DC3ListofAttributes : public GENSortedList<DC3AttributePointer> {
public:
    DC3ListofAttributes() = default;
    ~DC3ListofAttributes() override;

    // Sorted place, after attributes with the same tag. 0, or 1 when not inserted.
    int Insert(DC3Attribute* attribute);
    // First attribute with the tag (cursor on it), or null.
    DC3Attribute* FindAttribute(DC3Tag tag);
    DC3Attribute* Current() const { return m_cursor ? m_cursor->value.attribute : nullptr; }
    // Cursor walk in list order.
    DC3Attribute* First();
    DC3Attribute* NextAttribute();
    void RemoveAttribute(DC3Tag tag);
    int ReplaceAttribute(DC3Attribute* attribute);
    // Owning forms of Insert and ReplaceAttribute: true when the list took the
    // attribute; one it did not take is freed.
    bool Adopt(std::unique_ptr<DC3Attribute> attribute);
    bool AdoptReplacing(std::unique_ptr<DC3Attribute> attribute);
    void SetFileName(const char* fileName);
    const char* GetFileName() const { return m_fileName.get(); }
    int AttachStream(DC3istream* stream);
    void RemoveGroupLengths();
    void RemoveMetaGroup();
    void RemovePrivate();
    uint32_t Count() const;

    int GetIntValue(DC3Tag tag, int32_t* value);
    int GetUShortValue(DC3Tag tag, uint16_t* value);
    // New copy (delete[]) of the first value.
    int GetTextValue(DC3Tag tag, char** text);
    const char* GetText(DC3Tag tag, const char* defaultText);
    float GetFloat(DC3Tag tag, float defaultValue);
    int32_t GetInt(DC3Tag tag, int32_t defaultValue);
    uint16_t GetUShort(DC3Tag tag, uint16_t defaultValue);

    DC3PrivateCreators& Creators() { return m_creators; }
    const DC3PrivateCreators& Creators() const { return m_creators; }

private:
    // First attribute with a current value after Rewind, or null.
    DC3Attribute* FirstValue(DC3Tag tag);
    // Removes every attribute the predicate selects.
    template <typename Pred>
    void RemoveIf(Pred pred);
    void KeepOrder(DC3Tag tag, Node* node);
    void DropOrder();

    std::unique_ptr<char[]> m_fileName;  // null until a file name is set
    DC3PrivateCreators m_creators;
    // The last node a look-up passed before its tag (a start for later look-ups
    // of greater tags, including misses); cleared whenever nodes are freed.
    Node* m_hint = nullptr;
    // Made at the first insert out of order, then kept in step: the last node
    // of each tag, so that a file far out of order does not read in quadratic time.
    std::map<uint32_t, Node*> m_lastOfTag;
    // Every node with its tag, in list order, while the list has only grown at
    // its tail (as a file is read): a look-up searches it rather than walking
    // nodes that another thread read. Dropped for good at the first other change.
    std::vector<std::pair<uint32_t, Node*>> m_order;
    bool m_ordered = true;
};

// Data set in which a functional-group macro is looked up for a frame (from 1).
DC3ListofAttributes* FindFunctionalGroup(DC3ListofAttributes* dataSet, DC3Tag macroTag, uint32_t frame);
