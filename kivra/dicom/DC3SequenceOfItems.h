// SQ and UN of undefined length: a list of items, each owning one data set.
#pragma once
#include "kivra/dicom/DC3Attribute.h"

class DC3ListofAttributes;

struct DC3Item {
    DC3ListofAttributes* dataSet = nullptr;  // owned; null for an empty item
    DC3Item* next = nullptr;
    ~DC3Item();
};

class DC3ItemList {
public:
    DC3ItemList() = default;
    DC3ItemList(const DC3ItemList&) = delete;
    DC3ItemList& operator=(const DC3ItemList&) = delete;
    void AppendItem(DC3Item* item);  // takes ownership
    DC3Item* CurrentItem() const { return m_cursor; }
    DC3Item* FirstItem() const { return m_head; }

protected:
    ~DC3ItemList();
    DC3Item* m_head = nullptr;
    DC3Item* m_tail = nullptr;
    DC3Item* m_cursor = nullptr;
};

class DC3SequenceOfItems : public DC3Attribute, public DC3ItemList {
public:
    explicit DC3SequenceOfItems(DC3Tag tag) : DC3Attribute(tag, DC3_UNDEFINED_LENGTH) {}

    const char* GetVR() const override { return "SQ"; }
    uint16_t GetValueCount() override;
    void PrintLine(std::ostream& out) override;
    void PrintValues(std::ostream&) override {}
    // Undefined length, the items, then the sequence delimiter.
    int Write(DC3ostream& out) override;
    void Rewind() override { m_cursor = m_head; }
    void Next() override {
        if (m_cursor) m_cursor = m_cursor->next;
    }
    int HasCurrent() override { return m_cursor ? 1 : 0; }
    void Seek(uint32_t index) override;
    void SetSourceStream(DC3istream* stream) override;
};

class DC3UnknownSequence : public DC3SequenceOfItems {
public:
    using DC3SequenceOfItems::DC3SequenceOfItems;
    const char* GetVR() const override { return "UN"; }
    // Its items are written in the output's syntax, so the header says SQ.
    int Write(DC3ostream& out) override;
};
