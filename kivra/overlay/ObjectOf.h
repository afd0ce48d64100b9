// The back link from an object to the tool that created it (not owned).
#pragma once

class CDrawTool;

class ObjectOf {
public:
    virtual ~ObjectOf() = default;
    virtual CDrawTool* GetTool() const { return tool_; }
    virtual void SetTool(CDrawTool* tool) { tool_ = tool; }

private:
    CDrawTool* tool_ = nullptr;
};
