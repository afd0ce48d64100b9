// A list of viewing protocols keyed by the decimal text of ProtocolID.
// Empty in this system; kept for the lookups of the settings object.
#pragma once

#include <memory>
#include <vector>

#include "orvoview/viewer/engine/clsProtocol.h"

namespace orvoview::viewer {

using ProtocolPtr = std::shared_ptr<clsProtocol>;

class clsProtocols {
public:
    void Add(ProtocolPtr& objNewMember);  // raises 457 for a key already present; clears the caller's reference
    // A copy of the protocol's own fields; PanOutside and the rest start anew.
    void Clone(const clsProtocol& objNewMember);
    void Clear() { items_.clear(); }
    int32_t Count() const { return int32_t(items_.size()); }
    ProtocolPtr Item(int32_t position) const;   // raises 9 outside 1..Count
    ProtocolPtr Item(const String& key) const;  // raises 5 when absent
    void Remove(int32_t position);
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<ProtocolPtr> items_;
};

}  // namespace orvoview::viewer
