// Makes the tool class that answers to a tool id (the tool owner's table
// builds its 30 tools with it). Null for an id no tool class answers to.
#pragma once

#include <cstdint>

class CDrawTool;
class CToolOwner;

CDrawTool* NewTool(CToolOwner* owner, int32_t toolId);
