// The link from an overlay object to the tool owner that holds it (not owned).
#pragma once

class CToolOwner;

class CToolOwnerHolder {
public:
    virtual ~CToolOwnerHolder() = default;
    virtual void SetOwner(CToolOwner* owner) { owner_ = owner; }
    virtual CToolOwner* GetOwner() const { return owner_; }

private:
    CToolOwner* owner_ = nullptr;
};
