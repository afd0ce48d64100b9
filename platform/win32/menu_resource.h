// Menu resources a module registers under its ids, for LoadMenu. No Qt here:
// libraries register their menus through this header.
#pragma once

#include <cstddef>

#include "platform/win32/wintypes.h"

namespace orvo {

// One item of a menu template, in order: an MF_POPUP item is followed by its
// own items one level deeper. flags are MF_* (MF_POPUP, MF_SEPARATOR,
// MF_GRAYED, MF_CHECKED, MF_DEFAULT …); text uses & for the access key.
struct MenuResourceItem {
    int level;
    UINT flags;
    UINT id;
    const char16_t* text;
};

// FALSE for a bad template (a level that jumps by more than one, or an item
// below a level 0 that is not a popup's). Registering an id again replaces it.
BOOL RegisterMenuResource(HMODULE module, UINT id, const MenuResourceItem* items, size_t count);

}  // namespace orvo
