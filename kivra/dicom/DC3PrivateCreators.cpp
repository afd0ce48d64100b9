#include "kivra/dicom/DC3PrivateCreators.h"
#include <cstring>

void DC3PrivateCreators::Add(DC3Tag creatorTag, const char* text) {
    if (!text) return;
    const size_t n = std::strlen(text);
    char* copy = new char[n + 1];
    std::memcpy(copy, text, n + 1);
    m_head = new Node{creatorTag.group, uint16_t(creatorTag.element << 8), copy, m_head};
}

const char* DC3PrivateCreators::Find(DC3Tag tag) const {
    const uint16_t block = tag.element & 0xFF00;
    for (const Node* n = m_head; n; n = n->next)
        if (n->group == tag.group && n->block == block) return n->text;
    return nullptr;
}

void DC3PrivateCreators::Clear() {
    while (m_head) {
        Node* next = m_head->next;
        delete[] m_head->text;
        delete m_head;
        m_head = next;
    }
}

void DC3PrivateCreators::TakeFrom(DC3PrivateCreators& other) {
    if (!other.m_head) return;
    Node* tail = other.m_head;
    while (tail->next) tail = tail->next;
    tail->next = m_head;
    m_head = other.m_head;
    other.m_head = nullptr;
}
