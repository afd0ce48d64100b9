// The shape tools' mixin: the object a tool is drawing and the objects it
// still holds (never owned: every object belongs to the tool owner).
#pragma once

#include <cstdint>
#include <list>

class CToolOwner;

template <class T>
class ToolOf {
public:
    explicit ToolOf(CToolOwner* owner) : owner_(owner) {}
    virtual ~ToolOf() = default;

    virtual T* GetFirst() const { return list_.empty() ? nullptr : list_.front(); }
    virtual void SetCurrent(T* object) { current_ = object; }
    virtual int32_t Add(T* object) {
        list_.push_back(object);
        return ++count_;
    }
    virtual void Remove(T* object) {
        for (auto it = list_.begin(); it != list_.end();)
            if (*it == object) {
                it = list_.erase(it);
                --count_;
            } else {
                ++it;
            }
    }
    virtual int32_t GetCount() const { return count_; }
    virtual T* GetLast() const { return list_.empty() ? nullptr : list_.back(); }

    T* GetCurrent() const { return current_; }
    const std::list<T*>& GetList() const { return list_; }

protected:
    T* current_ = nullptr;
    CToolOwner* owner_;

private:
    std::list<T*> list_;
    int32_t count_ = 0;
};
