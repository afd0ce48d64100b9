// A registry of fake bitmap and attribute-list handles shared by fake cells,
// decoders and scratch controls: counts creations and deletions and records
// double deletes and uses of deleted handles as faults.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace orvo_test {

class FakeHandles {
public:
    enum Kind { kBitmap, kAttributes };
    struct Info {
        Kind kind;
        bool alive;
        int32_t width, height, bits;
    };

    int32_t Create(Kind kind, int32_t width = 1, int32_t height = 1, int32_t bits = 8) {
        const int32_t h = next_++;
        handles_[h] = Info{kind, true, width, height, bits};
        ++created_[kind];
        return h;
    }
    void Delete(int32_t h) {
        auto it = handles_.find(h);
        if (it == handles_.end()) return Fault("delete of unknown handle " + std::to_string(h));
        if (!it->second.alive) return Fault("double delete of handle " + std::to_string(h));
        it->second.alive = false;
        ++deleted_[it->second.kind];
    }
    // The same object under a new token (the control reissues attribute-list
    // tokens on every attach and detach); the old token is dead from now on.
    int32_t Reissue(int32_t h) {
        auto it = handles_.find(h);
        if (it == handles_.end() || !it->second.alive) {
            Fault("reissue of dead handle " + std::to_string(h));
            return h;
        }
        Info info = it->second;
        it->second.alive = false;
        const int32_t fresh = next_++;
        handles_[fresh] = info;
        return fresh;
    }
    // A handle given to a control must be alive.
    void Use(int32_t h) {
        if (!h) return;
        auto it = handles_.find(h);
        if (it == handles_.end() || !it->second.alive) Fault("use of deleted handle " + std::to_string(h));
    }
    bool Alive(int32_t h) const {
        auto it = handles_.find(h);
        return it != handles_.end() && it->second.alive;
    }
    const Info* Find(int32_t h) const {
        auto it = handles_.find(h);
        return it == handles_.end() ? nullptr : &it->second;
    }
    int32_t Live(Kind kind) const { return created_[kind] - deleted_[kind]; }
    int32_t Created(Kind kind) const { return created_[kind]; }
    int32_t Deleted(Kind kind) const { return deleted_[kind]; }
    std::vector<int32_t> LiveHandles() const {
        std::vector<int32_t> out;
        for (const auto& [h, info] : handles_)
            if (info.alive) out.push_back(h);
        return out;
    }
    const std::vector<std::string>& Faults() const { return faults_; }

private:
    void Fault(const std::string& what) { faults_.push_back(what); }

    std::map<int32_t, Info> handles_;
    int32_t next_ = 0x1000;
    int32_t created_[2] = {0, 0};
    int32_t deleted_[2] = {0, 0};
    std::vector<std::string> faults_;
};

}  // namespace orvo_test
