// Menus: HMENU objects of our own, shown as QMenus by TrackPopupMenu, and
// menu templates registered by module and id for LoadMenu.
#include <QAction>
#include <QFont>
#include <QGuiApplication>
#include <QMenu>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>

#include "platform/win32/handles.h"
#include "platform/win32/menu_resource.h"
#include "platform/win32/window_internal.h"

namespace orvo {
namespace {

// One entry of a menu. A nonzero sub makes it a submenu, and searches by command then pass over
// its id; otherwise id is the command it sends.
struct MenuItem {
    UINT type = MFT_STRING;
    UINT state = 0;
    UINT id = 0;
    // A handle, not a pointer: each use looks it up in menus() again and copes with a menu that is
    // gone.
    HMENU sub = 0;
    std::u16string text;
    ULONG_PTR data = 0;
};

struct Menu {
    std::vector<MenuItem> items;
    bool popup = true;
};

HandleTable<Menu>& menus() {
    static HandleTable<Menu> t(HandleKind::Menu);
    return t;
}

// Empty until SetPopupMenuObserver stores a function. TrackPopupMenuEx tests it to decide whether
// to show a menu on the offscreen platform too.
std::function<void(QMenu*)>& observer() {
    static std::function<void(QMenu*)> o;
    return o;
}

// For entry points that must report a bad handle. The recursive helpers use menus().get directly
// and leave the last error alone.
Menu* getMenu(HMENU h) {
    Menu* m = menus().get(h);
    if (!m) SetLastError(ERROR_INVALID_MENU_HANDLE);
    return m;
}

// By position, or by command anywhere below (as Windows searches submenus).
MenuItem* findItem(HMENU h, UINT item, bool byPosition, HMENU* owner = nullptr, int depth = 0) {
    Menu* m = menus().get(h);
    // insertItem checks only that a submenu exists, so a menu can end up below itself; the depth
    // limit ends such a walk. The pointer returned points into the owning menu's vector, so an
    // insert or erase there makes it invalid.
    if (!m || depth > 32) return nullptr;
    // A position counts only within h itself; submenus are not entered.
    if (byPosition) {
        if (item >= m->items.size()) return nullptr;
        if (owner) *owner = h;
        return &m->items[item];
    }
    // The whole level is checked before any submenu is entered, so with duplicate ids the
    // shallower item wins along each branch. Separators and submenu items cannot be found by id.
    for (auto& it : m->items) {
        if (!it.sub && it.id == item && !(it.type & MFT_SEPARATOR)) {
            if (owner) *owner = h;
            return &it;
        }
    }
    for (auto& it : m->items)
        if (it.sub)
            if (MenuItem* found = findItem(it.sub, item, false, owner, depth + 1)) return found;
    return nullptr;
}

// Splits the single MF_ flag word of the older calls into the separate type and state words an
// item keeps. Bits not listed here are dropped, and data starts at 0.
MenuItem fromFlags(UINT flags, UINT_PTR idOrSub, std::u16string text) {
    MenuItem it;
    if (flags & MF_SEPARATOR) it.type |= MFT_SEPARATOR;
    if (flags & MF_MENUBARBREAK) it.type |= MFT_MENUBARBREAK;
    if (flags & MF_MENUBREAK) it.type |= MFT_MENUBREAK;
    if (flags & MF_OWNERDRAW) it.type |= MFT_OWNERDRAW;
    if (flags & MF_BITMAP) it.type |= MFT_BITMAP;
    it.state |= flags & (MF_GRAYED | MF_DISABLED);
    if (flags & MF_CHECKED) it.state |= MFS_CHECKED;
    if (flags & MF_DEFAULT) it.state |= MFS_DEFAULT;
    // The same argument is a menu handle or a command id, depending on MF_POPUP.
    if (flags & MF_POPUP) it.sub = HMENU(idOrSub);
    else it.id = UINT(idOrSub);
    if (!(flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW))) it.text = std::move(text);
    return it;
}

// Shared by the Append and Insert calls and by instantiate. position is UINT(-1) to append, an
// index with MF_BYPOSITION, or else the command id of the item to insert before.
BOOL insertItem(HMENU h, UINT position, UINT flags, UINT_PTR idOrSub, std::u16string text) {
    Menu* m = getMenu(h);
    if (!m) return FALSE;
    // Checked before anything is changed, so a failed call leaves the menu as it was.
    if ((flags & MF_POPUP) && !menus().get(HMENU(idOrSub))) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    MenuItem it = fromFlags(flags, idOrSub, std::move(text));
    if (position == UINT(-1)) {
        m->items.push_back(std::move(it));
        return TRUE;
    }
    if (flags & MF_BYPOSITION) {
        // An index past the end is pulled back to the end: position 9 in a menu of three items
        // inserts at 3.
        size_t at = std::min<size_t>(position, m->items.size());
        m->items.insert(m->items.begin() + long(at), std::move(it));
        return TRUE;
    }
    // The command may sit in a submenu, in which case the new item goes into that submenu and not
    // into h. owner receives the menu that really holds it.
    HMENU owner = 0;
    MenuItem* before = findItem(h, position, false, &owner);
    if (!before) {
        m->items.push_back(std::move(it));  // as Windows: appended when the command is not found
        return TRUE;
    }
    Menu* om = menus().get(owner);
    // The pointer is turned into an index first, because the insert may move the vector's storage.
    size_t at = size_t(before - om->items.data());
    om->items.insert(om->items.begin() + long(at), std::move(it));
    return TRUE;
}

// Submenus go before the menu itself, since destroying h also drops the item list that names them.
void destroyMenu(HMENU h, int depth = 0) {
    Menu* m = menus().get(h);
    if (!m || depth > 32) return;
    for (auto& it : m->items)
        if (it.sub) destroyMenu(it.sub, depth + 1);
    menus().destroy(h);
}

QString label(const MenuItem& it) { return QString::fromStdU16String(it.text); }

// Copies the item tree into q, submenus included, in one go. Later changes to the Menu do not
// reach the QMenu, so whatever the owner should still adjust has to be done before this runs.
void build(QMenu* q, HMENU h, HWND owner, UINT flags, int depth = 0) {
    Menu* m = menus().get(h);
    if (!m || depth > 32) return;
    for (const MenuItem& it : m->items) {
        if (it.type & MFT_SEPARATOR) {
            q->addSeparator();
            continue;
        }
        if (it.sub) {
            QMenu* sub = q->addMenu(label(it));
            sub->setEnabled(!(it.state & MFS_GRAYED));
            HMENU subHandle = it.sub;
            build(sub, subHandle, owner, flags, depth + 1);
            // The lambda runs later, while the menu is open, so it captures plain handles by value
            // and looks the owner up again, as the window may be gone by then. With sub as the
            // context object the connection ends together with it.
            QObject::connect(sub, &QMenu::aboutToShow, sub, [owner, subHandle, flags] {
                if (!(flags & TPM_NONOTIFY) && FindWindowObject(owner))
                    SendMessageInternal(owner, WM_INITMENUPOPUP, WPARAM(subHandle), 0, true);
            });
            continue;
        }
        QAction* a = q->addAction(label(it));
        // The command travels in the action's data; TrackPopupMenuEx reads it back from the chosen
        // action.
        a->setData(uint(it.id));
        a->setEnabled(!(it.state & MFS_GRAYED));
        if (it.state & MFS_CHECKED) {
            a->setCheckable(true);
            a->setChecked(true);
        }
        if (it.state & MFS_DEFAULT) {
            QFont f = a->font();
            f.setBold(true);
            a->setFont(f);
            q->setDefaultAction(a);
        }
    }
}

// Templates by module and id. The text pointers in these items point into the strings
// templateTexts keeps under the same key, so the two entries must be replaced together.
std::map<std::pair<HMODULE, UINT>, std::vector<MenuResourceItem>>& templates() {
    static std::map<std::pair<HMODULE, UINT>, std::vector<MenuResourceItem>> t;
    return t;
}

std::map<std::pair<HMODULE, UINT>, std::vector<std::u16string>>& templateTexts() {
    static std::map<std::pair<HMODULE, UINT>, std::vector<std::u16string>> t;
    return t;
}

// Turns the flat, levelled list into real menus. stack[n] is the menu that takes items of level n.
// For File (popup, 0), Open (1), Help (0): File goes into the bar and its menu is pushed, Open
// finds that menu on top, and Help cuts the stack back to the bar.
HMENU instantiate(const std::vector<MenuResourceItem>& items) {
    HMENU bar = CreateMenu();
    std::vector<HMENU> stack{bar};
    for (const MenuResourceItem& it : items) {
        // RegisterMenuResource has checked the levels, so this only ever shortens the stack or
        // leaves it; growing it would add parents with handle 0.
        stack.resize(size_t(it.level) + 1);
        HMENU parent = stack.back();
        std::u16string text = it.text ? it.text : u"";
        if (it.flags & MF_POPUP) {
            HMENU sub = CreatePopupMenu();
            insertItem(parent, UINT(-1), it.flags, UINT_PTR(sub), text);
            stack.push_back(sub);
        } else {
            insertItem(parent, UINT(-1), it.flags, it.id, text);
            // A placeholder that the next resize removes, because registration refuses an item one
            // level below a plain one.
            stack.push_back(0);
        }
    }
    return bar;
}

// Writes only the fields that fMask names, so the caller's item supplies the rest. A FALSE can
// come after id or state has already been written, which is why SetMenuItemInfoA passes a copy.
template <class MII, class Ch>
BOOL fromInfo(const MII* info, MenuItem* it) {
    // Accepts the shorter, older form of the structure that ends before hbmpItem; that member is
    // not read.
    if (!info || info->cbSize < offsetof(MII, hbmpItem)) return FALSE;
    if (info->fMask & MIIM_ID) it->id = info->wID;
    if (info->fMask & MIIM_STATE) it->state = info->fState;
    if (info->fMask & MIIM_SUBMENU) {
        if (info->hSubMenu && !menus().get(info->hSubMenu)) return FALSE;
        it->sub = info->hSubMenu;
    }
    if (info->fMask & MIIM_DATA) it->data = info->dwItemData;
    // The bitmap bit is taken off because no bitmap is kept for the item.
    if (info->fMask & (MIIM_TYPE | MIIM_FTYPE)) it->type = info->fType & ~MFT_BITMAP;
    // MIIM_STRING takes the text in any case, MIIM_TYPE only where dwTypeData really is a string.
    // MIIM_FTYPE alone leaves the text as it was.
    if ((info->fMask & MIIM_STRING) || ((info->fMask & MIIM_TYPE) && !(info->fType & (MFT_SEPARATOR | MFT_BITMAP)))) {
        const Ch* t = info->dwTypeData;
        if constexpr (sizeof(Ch) == 1) it->text = t ? WideFromAnsi(t) : std::u16string();
        else it->text = t ? std::u16string(t) : std::u16string();
    }
    return TRUE;
}

bool offscreen() { return QGuiApplication::platformName() == QLatin1String("offscreen"); }

}  // namespace

void SetPopupMenuObserver(std::function<void(QMenu*)> o) { observer() = std::move(o); }

// The whole list is checked before anything is stored, so a refused template leaves an earlier
// registration in place. A null list with count 0 is accepted and gives an empty menu.
BOOL RegisterMenuResource(HMODULE module, UINT id, const MenuResourceItem* items, size_t count) {
    if (!items && count) return FALSE;
    int level = 0;
    bool popupOpen = false;
    for (size_t i = 0; i < count; ++i) {
        // An item may go one level deeper only directly after a popup. With both starting values
        // at zero, the first item has to be at level 0.
        if (items[i].level < 0 || items[i].level > level + (popupOpen ? 1 : 0)) return FALSE;
        level = items[i].level;
        popupOpen = (items[i].flags & MF_POPUP) != 0;
    }
    // Keep our own copies of the texts.
    auto& texts = templateTexts()[{module, id}];
    texts.clear();
    // The items keep c_str() pointers into these strings, and a short string can hold its
    // characters inside the object, so the vector must not reallocate while it is being filled.
    texts.reserve(count);
    std::vector<MenuResourceItem> copy(items, items + count);
    for (auto& it : copy) {
        texts.emplace_back(it.text ? it.text : u"");
        it.text = texts.back().c_str();
    }
    // Until this assignment an older template under the key still points at the texts cleared
    // above.
    templates()[{module, id}] = std::move(copy);
    return TRUE;
}

}  // namespace orvo

using namespace orvo;

HMENU CreateMenu() {
    auto m = std::make_unique<Menu>();
    m->popup = false;
    return menus().add(std::move(m));
}

HMENU CreatePopupMenu() { return menus().add(std::make_unique<Menu>()); }

BOOL DestroyMenu(HMENU menu) {
    if (!getMenu(menu)) return FALSE;
    destroyMenu(menu);
    return TRUE;
}

BOOL IsMenu(HMENU menu) { return menus().get(menu) != nullptr; }

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text) {
    // Decided before converting: for the other kinds the pointer need not be a string, and the
    // conversion would read it.
    bool str = !(flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW));
    return insertItem(menu, UINT(-1), flags, id, str ? WideFromAnsi(text) : std::u16string());
}

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text) {
    // The test for null matters because building a std::u16string from a null pointer is
    // undefined.
    bool str = !(flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) && text;
    return insertItem(menu, UINT(-1), flags, id, str ? std::u16string(text) : std::u16string());
}

BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR text) {
    bool str = !(flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW));
    return insertItem(menu, position, flags, id, str ? WideFromAnsi(text) : std::u16string());
}

BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCWSTR text) {
    bool str = !(flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) && text;
    return insertItem(menu, position, flags, id, str ? std::u16string(text) : std::u16string());
}

namespace {
// Before the item with that id (wherever it is in the tree) or at a position of
// this menu; past the end appends.
template <class Info, class Char>
BOOL insertMenuItem(HMENU menu, UINT item, BOOL byPosition, const Info* info) {
    Menu* m = getMenu(menu);
    MenuItem it;
    // A bad menu handle also ends with ERROR_INVALID_PARAMETER, which replaces the code getMenu
    // has set.
    if (!m || !fromInfo<Info, Char>(info, &it)) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    if (!byPosition) {
        HMENU owner = 0;
        if (MenuItem* before = findItem(menu, item, false, &owner)) {
            Menu* om = menus().get(owner);
            om->items.insert(om->items.begin() + (before - om->items.data()), it);
            return TRUE;
        }
        // Not found by command: the largest index is cut to the item count below, so the item is
        // appended to this menu.
        item = UINT(-1);
    }
    size_t at = std::min<size_t>(item, m->items.size());
    m->items.insert(m->items.begin() + long(at), it);
    return TRUE;
}
}  // namespace

BOOL InsertMenuItemA(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOA* info) {
    return insertMenuItem<MENUITEMINFOA, char>(menu, item, byPosition, info);
}

BOOL InsertMenuItemW(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOW* info) {
    return insertMenuItem<MENUITEMINFOW, char16_t>(menu, item, byPosition, info);
}

// cch goes in as the buffer size and comes back as the full text length without terminator. "Open
// file" with cch 5 stores "Open" and a zero, and cch becomes 9, so a caller can tell that the text
// was cut. A null dwTypeData just asks for the length.
BOOL GetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFOA* info) {
    MenuItem* it = findItem(menu, item, byPosition);
    if (!it || !info) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    if (info->fMask & MIIM_ID) info->wID = it->id;
    if (info->fMask & MIIM_STATE) info->fState = it->state;
    if (info->fMask & MIIM_SUBMENU) info->hSubMenu = it->sub;
    if (info->fMask & MIIM_DATA) info->dwItemData = it->data;
    if (info->fMask & (MIIM_TYPE | MIIM_FTYPE)) info->fType = it->type;
    if (info->fMask & (MIIM_STRING | MIIM_TYPE)) {
        std::string a = AnsiFromWide(it->text);
        if (info->dwTypeData && info->cch) {
            size_t n = std::min(a.size(), size_t(info->cch) - 1);
            std::memcpy(info->dwTypeData, a.data(), n);
            info->dwTypeData[n] = 0;
        }
        info->cch = UINT(a.size());
    }
    return TRUE;
}

BOOL SetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOA* info) {
    MenuItem* it = findItem(menu, item, byPosition);
    if (!it) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    // Edited as a copy, so that a failure halfway through leaves the menu's item untouched.
    MenuItem copy = *it;
    if (!fromInfo<MENUITEMINFOA, char>(info, &copy)) return FALSE;
    *it = copy;
    return TRUE;
}

// Replaces the item as a whole: a check mark, default state or data value not expressed in flags
// is lost. A submenu it held is not destroyed.
BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR text) {
    MenuItem* it = findItem(menu, position, flags & MF_BYPOSITION);
    if (!it) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    bool str = !(flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW));
    *it = fromFlags(flags, id, str ? WideFromAnsi(text) : std::u16string());
    return TRUE;
}

namespace {
// With destroySub the submenu and everything below it go too; without it the submenu lives on, and
// whoever holds its handle has to destroy it.
BOOL removeItem(HMENU menu, UINT position, UINT flags, bool destroySub) {
    HMENU owner = 0;
    MenuItem* it = findItem(menu, position, flags & MF_BYPOSITION, &owner);
    if (!it) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    if (destroySub && it->sub) destroyMenu(it->sub);
    Menu* om = menus().get(owner);
    om->items.erase(om->items.begin() + (it - om->items.data()));
    return TRUE;
}
}  // namespace

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) { return removeItem(menu, position, flags, true); }
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) { return removeItem(menu, position, flags, false); }

// Returns the previous check state, or DWORD(-1) if there is no such item.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT check) {
    MenuItem* it = findItem(menu, item, check & MF_BYPOSITION);
    if (!it) return DWORD(-1);
    DWORD old = (it->state & MFS_CHECKED) ? MF_CHECKED : MF_UNCHECKED;
    it->state = (check & MF_CHECKED) ? (it->state | MFS_CHECKED) : (it->state & ~MFS_CHECKED);
    return old;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable) {
    MenuItem* it = findItem(menu, item, enable & MF_BYPOSITION);
    if (!it) return -1;
    BOOL old = BOOL(it->state & (MF_GRAYED | MF_DISABLED));
    // Both old bits are cleared before the new ones go in, so a call with neither bit enables the
    // item again.
    it->state = (it->state & ~MFS_GRAYED) | (enable & (MF_GRAYED | MF_DISABLED));
    return old;
}

// Checks one item of the inclusive range first to last and unchecks the others, by id or by
// position. Ids missing from the menu are skipped; the result is TRUE only if check itself was
// found.
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags) {
    Menu* m = getMenu(menu);
    if (!m) return FALSE;
    bool found = false;
    for (UINT i = first; i <= last; ++i) {
        MenuItem* it = findItem(menu, i, flags & MF_BYPOSITION);
        if (!it) continue;
        bool on = i == check;
        found = found || on;
        it->state = on ? (it->state | MFS_CHECKED) : (it->state & ~MFS_CHECKED);
        if (on) it->type |= MFT_RADIOCHECK;
    }
    return found;
}

BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition) {
    Menu* m = getMenu(menu);
    if (!m) return FALSE;
    // Clears only this menu's own items, whereas the search by command below may set the default
    // in a submenu. If nothing is found, the old default is already gone.
    for (auto& it : m->items) it.state &= ~MFS_DEFAULT;
    if (item == UINT(-1)) return TRUE;
    MenuItem* it = findItem(menu, item, byPosition);
    if (!it) return FALSE;
    it->state |= MFS_DEFAULT;
    return TRUE;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    MenuItem* it = findItem(menu, item, flags & MF_BYPOSITION);
    if (!it) return UINT(-1);
    UINT s = it->state | (it->type & (MFT_SEPARATOR | MFT_MENUBREAK | MFT_MENUBARBREAK | MFT_OWNERDRAW | MFT_BITMAP));
    if (it->sub) {
        Menu* sub = menus().get(it->sub);
        // For a submenu the item count sits above the low byte: three items add 0x300 to the
        // flags.
        s |= MF_POPUP | (UINT(sub ? sub->items.size() : 0) << 8);
    }
    return s;
}

int GetMenuItemCount(HMENU menu) {
    Menu* m = getMenu(menu);
    return m ? int(m->items.size()) : -1;
}

// A submenu has no command id, so it gives the same UINT(-1) as a bad position.
UINT GetMenuItemID(HMENU menu, int position) {
    Menu* m = menus().get(menu);
    if (!m || position < 0 || size_t(position) >= m->items.size()) return UINT(-1);
    const MenuItem& it = m->items[size_t(position)];
    return it.sub ? UINT(-1) : it.id;
}

HMENU GetSubMenu(HMENU menu, int position) {
    Menu* m = menus().get(menu);
    if (!m || position < 0 || size_t(position) >= m->items.size()) return 0;
    return m->items[size_t(position)].sub;
}

// Without a usable buffer the result is the full length; otherwise it is the number of bytes
// copied, not counting the terminator.
int GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags) {
    MenuItem* it = findItem(menu, item, flags & MF_BYPOSITION);
    if (!it) return 0;
    std::string a = AnsiFromWide(it->text);
    if (!buffer || size <= 0) return int(a.size());
    size_t n = std::min(a.size(), size_t(size) - 1);
    std::memcpy(buffer, a.data(), n);
    buffer[n] = 0;
    return int(n);
}

// Each call builds a fresh menu tree from the template, which the caller owns. Names given as
// strings are refused, since templates are registered by number only.
HMENU LoadMenuW(HINSTANCE instance, LPCWSTR name) {
    if (!IS_INTRESOURCE(name)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    UINT id = UINT(reinterpret_cast<ULONG_PTR>(name));
    auto& t = templates();
    auto it = t.find({instance, id});
    // Templates registered under module 0 serve as a fallback for every instance.
    if (it == t.end()) it = t.find({0, id});
    if (it == t.end()) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    return instantiate(it->second);
}

HMENU LoadMenuA(HINSTANCE instance, LPCSTR name) {
    if (!IS_INTRESOURCE(name)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    // The cast is harmless because the test above has shown the pointer to be a number.
    return LoadMenuW(instance, reinterpret_cast<LPCWSTR>(name));
}

// Tells the owner, builds a QMenu, runs it until something is chosen or it closes, then reports
// the command. The call blocks meanwhile, and other windows' messages run inside exec.
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, TPMPARAMS*) {
    if (!getMenu(menu)) return FALSE;
    if (!GetWindowObject(owner)) return FALSE;
    if (!EnsureWidgetsApplication()) return FALSE;
    // A menu takes the mouse: whoever held it is told.
    if (GetCapture()) ReleaseCapture();
    if (!(flags & TPM_NONOTIFY)) {
        SendMessageInternal(owner, WM_ENTERMENULOOP, TRUE, 0, true);
        SendMessageInternal(owner, WM_INITMENUPOPUP, WPARAM(menu), 0, true);
    }
    // The handlers just called may have destroyed the menu or the window.
    if (!getMenu(menu) || !FindWindowObject(owner)) return FALSE;
    UINT cmd = 0;
    // Off screen nobody could choose: nothing is chosen unless a test watches.
    if (observer() || !offscreen()) {
        QMenu q(WidgetFromWindow(owner));
        // Built after WM_INITMENUPOPUP, so what the owner changed in the menu on that message is
        // shown.
        build(&q, menu, owner, flags);
        QSize sz = q.sizeHint();
        QPoint at(x, y);
        // x and y name the corner or centre the flags ask for, while exec wants the top left. At x
        // 300 with a width of 120, right alignment gives 180 and centring gives 240.
        if (flags & TPM_RIGHTALIGN) at.rx() -= sz.width();
        else if (flags & TPM_CENTERALIGN) at.rx() -= sz.width() / 2;
        if (flags & TPM_BOTTOMALIGN) at.ry() -= sz.height();
        else if (flags & TPM_VCENTERALIGN) at.ry() -= sz.height() / 2;
        // Called before exec, which does not return until the menu has closed.
        if (observer()) observer()(&q);
        QAction* chosen = q.exec(at);
        // An item with id 0 cannot be told from no choice at all.
        cmd = chosen ? chosen->data().toUInt() : 0;
    }
    if (!(flags & TPM_NONOTIFY) && FindWindowObject(owner)) SendMessageInternal(owner, WM_EXITMENULOOP, TRUE, 0, true);
    if (flags & TPM_RETURNCMD) return BOOL(cmd);
    // Posted and not sent, so the owner handles the command after this call has returned. With
    // TPM_RETURNCMD it goes to the caller instead.
    if (cmd && FindWindowObject(owner)) PostInternal(owner, WM_COMMAND, MAKEWPARAM(WORD(cmd), 0), 0);
    return TRUE;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
    return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
}

HMENU GetMenu(HWND hwnd) {
    Window* w = GetWindowObject(hwnd);
    return w && IsTopLevel(w) ? w->menu : 0;
}

// Menu bars are kept, not shown: the program's forms draw their own menus.
BOOL SetMenu(HWND hwnd, HMENU menu) {
    Window* w = GetWindowObject(hwnd);
    if (!w || !IsTopLevel(w)) return FALSE;
    if (menu && !getMenu(menu)) return FALSE;
    // Only the handle is stored; the menu set before is not destroyed. A menu of 0 takes the entry
    // away.
    w->menu = menu;
    return TRUE;
}
