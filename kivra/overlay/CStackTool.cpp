/*
 * Keeps no cursor handle: each call asks LoadToolCursor for it again.
 */
#include "kivra/overlay/CStackTool.h"

#include "kivra/overlay/ToolCursors.h"

HCURSOR CStackTool::GetCursor() { return LoadToolCursor(kCursorStackMove); }
