// The runtime's Collection: 1-based, items optionally keyed by text (keys
// compare case-insensitively), errors as the program relies on them:
// 457 for a duplicate key, 5 for a missing key, 9 for a bad position.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/forms/core/Err.h"

namespace orvo::forms {

// The folded form under which a key is compared.
String CollectionKey(const String& key);

template <typename T>
class Collection {
    struct Node {
        T value;
        String key;  // folded; empty when added without a key
    };
    using Items = std::vector<std::shared_ptr<Node>>;

public:
    // Where a new item goes: a 1-based position or the key of an item.
    using Where = std::variant<std::monostate, long, String>;

    // An empty key adds the item without a key.
    void Add(const T& item, const String& key = {}) { Insert(item, key, size_t(items_.size())); }
    void AddBefore(const T& item, const String& key, const Where& before) { Insert(item, key, PositionOf(before)); }
    void AddAfter(const T& item, const String& key, const Where& after) { Insert(item, key, PositionOf(after) + 1); }

    long Count() const { return long(items_.size()); }
    T& Item(long index) { return items_[Check(index)]->value; }
    const T& Item(long index) const { return items_[Check(index)]->value; }
    T& Item(const String& key) { return Find(key)->value; }
    const T& Item(const String& key) const { return Find(key)->value; }
    T& operator()(long index) { return Item(index); }
    T& operator()(const String& key) { return Item(key); }
    // Our addition: the test the program otherwise makes by trapping error 5.
    bool Exists(const String& key) const { return keys_.count(CollectionKey(key)) != 0; }

    void Remove(long index) { Erase(Check(index)); }
    void Remove(const String& key) {
        const Node* node = Find(key);
        for (size_t i = 0; i < items_.size(); ++i)
            if (items_[i].get() == node) return Erase(i);
    }
    void Clear() {
        items_.clear();
        keys_.clear();
    }

    // For Each, in position order.
    class iterator {
    public:
        explicit iterator(typename Items::const_iterator it) : it_(it) {}
        T& operator*() const { return (*it_)->value; }
        iterator& operator++() {
            ++it_;
            return *this;
        }
        bool operator!=(const iterator& o) const { return it_ != o.it_; }
        bool operator==(const iterator& o) const { return it_ == o.it_; }

    private:
        typename Items::const_iterator it_;
    };
    iterator begin() const { return iterator(items_.begin()); }
    iterator end() const { return iterator(items_.end()); }

private:
    size_t Check(long index) const {
        if (index < 1 || index > long(items_.size())) Raise(errSubscript);
        return size_t(index - 1);
    }
    Node* Find(const String& key) const {
        auto it = keys_.find(CollectionKey(key));
        if (it == keys_.end()) Raise(errInvalidCall);
        return it->second;
    }
    size_t PositionOf(const Where& where) const {
        if (const long* index = std::get_if<long>(&where)) return Check(*index);
        if (const String* key = std::get_if<String>(&where)) {
            const Node* node = Find(*key);
            for (size_t i = 0; i < items_.size(); ++i)
                if (items_[i].get() == node) return i;
        }
        Raise(errInvalidCall);
    }
    void Insert(const T& item, const String& key, size_t at) {
        auto node = std::make_shared<Node>(Node{item, key.empty() ? String() : CollectionKey(key)});
        if (!key.empty()) {
            if (keys_.count(node->key)) Raise(errDuplicateKey);
            keys_.emplace(node->key, node.get());
        }
        items_.insert(items_.begin() + std::ptrdiff_t(at), std::move(node));
    }
    void Erase(size_t i) {
        if (!items_[i]->key.empty()) keys_.erase(items_[i]->key);
        items_.erase(items_.begin() + std::ptrdiff_t(i));
    }

    Items items_;
    std::unordered_map<String, Node*> keys_;
};

}  // namespace orvo::forms
