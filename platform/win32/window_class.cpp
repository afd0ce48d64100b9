// Window classes: registered by name per module, found by name or atom.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/win32/casefold.h"
#include "platform/win32/window_internal.h"
#include "platform/win32/winnls.h"

namespace orvo {
namespace {

// Keeps the process's window classes in one list and implements the Win32 calls that register,
// find, read and change them. Registration copies the caller's struct with fromStruct, converts
// the name to UTF-16 and hands the result to registerClass, which checks it, gives it an atom and
// appends it. Calls that take a class argument first reduce it, string or atom, to a name, and
// FindClass then chooses among the classes sharing that name. FindClass and registerClass add the
// system classes on first use. Calls that take an HWND read the window's own class pointer and
// bypass the list.
struct ClassRegistry {
    // Kept in registration order, which decides between several matches in the lookups below.
    std::vector<std::shared_ptr<WindowClass>> classes;
    // 0xC000 is where Windows starts its string atoms. It fits in 16 bits, so an atom passed as a
    // pointer still satisfies IS_INTRESOURCE.
    ATOM nextAtom = 0xC000;
};

ClassRegistry& registry() {
    static ClassRegistry r;
    return r;
}

// Folds both sides at each comparison, so a class keeps the spelling it was registered with and
// GetClassName can return it.
bool sameName(const std::u16string& a, const std::u16string& b) { return FoldCase(a) == FoldCase(b); }

}  // namespace

// A negative length means the text ends at its terminator. Otherwise exactly that many bytes are
// read, zeros included, so the caller must own them all. Null gives an empty string.
std::u16string WideFromAnsi(LPCSTR text, int length) {
    if (!text) return {};
    std::string bytes = length < 0 ? std::string(text) : std::string(text, size_t(length));
    return ToUtf16(bytes, CP_ACP);
}

std::string AnsiFromWide(const std::u16string& text) { return FromUtf16(text, CP_ACP); }

// A class argument is a name or an atom in the low word of the pointer.
std::u16string ClassNameFromArg(LPCSTR name) {
    // Must precede the atom test, since null also counts as IS_INTRESOURCE and would be looked up
    // as atom 0.
    if (!name) return {};
    if (IS_INTRESOURCE(name)) {
        auto cls = FindClassAtom(ATOM(reinterpret_cast<ULONG_PTR>(name)));
        // An unknown atom becomes an empty name, which registerClass refuses. A known one yields
        // only its name, so a later FindClass may pick another class of that name that suits the
        // module better.
        return cls ? cls->name : std::u16string();
    }
    return WideFromAnsi(name);
}

std::u16string ClassNameFromArgW(LPCWSTR name) {
    if (!name) return {};
    if (IS_INTRESOURCE(name)) {
        auto cls = FindClassAtom(ATOM(reinterpret_cast<ULONG_PTR>(name)));
        return cls ? cls->name : std::u16string();
    }
    return std::u16string(name);
}

// The module's own class first, then global and system classes, then any
// class of that name (programs here pass module handles loosely).
std::shared_ptr<WindowClass> FindClass(const std::u16string& name, HINSTANCE instance) {
    EnsureSystemClasses();
    auto& r = registry();
    std::shared_ptr<WindowClass> global, system, any;
    for (auto& c : r.classes) {
        if (!sameName(c->name, name)) continue;
        // The module's own class wins at once. Say modules 1 and 2 both register "List", and only
        // module 1 sets CS_GLOBALCLASS: module 2 gets its own, while module 3 falls through to
        // module 1's.
        if (!c->system && c->instance == instance) return c;
        // Of several system or global matches the last registered is kept, but of the remaining
        // ones the first.
        if (c->system) system = c;
        else if (c->style & CS_GLOBALCLASS) global = c;
        else if (!any) any = c;
    }
    // Global comes before system, so a program class with CS_GLOBALCLASS hides a system class of
    // the same name from other modules too.
    if (global) return global;
    if (system) return system;
    return any;
}

std::shared_ptr<WindowClass> FindClassAtom(ATOM atom) {
    for (auto& c : registry().classes)
        if (c->atom == atom) return c;
    return nullptr;
}

// Skips the checks in registerClass, so the caller must supply a usable name and procedure.
void RegisterSystemClass(std::shared_ptr<WindowClass> cls) {
    cls->system = true;
    cls->atom = registry().nextAtom++;
    registry().classes.push_back(std::move(cls));
}

void EnsureSystemClasses() {
    static bool done = false;
    if (done) return;
    // Set before the work, so a call that came back here during registration would return at once.
    done = true;
    auto edit = std::make_shared<WindowClass>();
    edit->name = u"EDIT";
    edit->style = CS_DBLCLKS | CS_PARENTDC | CS_GLOBALCLASS;
    edit->proc = EditWindowProc;
    edit->unicode = true;
    edit->wndExtra = 0;
    edit->cursor = 0;  // the Qt text widget shows its own I-beam
    edit->makeClient = MakeEditClient;
    NoteProcCharset(EditWindowProc, true);
    RegisterSystemClass(edit);
}

namespace {

ATOM registerClass(std::shared_ptr<WindowClass> cls) {
    // Negative sizes must be refused here because clsExtra is cast to size_t below. 40000 itself
    // is still accepted.
    if (!cls->proc || cls->name.empty() || cls->clsExtra < 0 || cls->wndExtra < 0 || cls->clsExtra > 40000 ||
        cls->wndExtra > 40000) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    EnsureSystemClasses();
    auto& r = registry();
    for (auto& c : r.classes) {
        // The name must be unique only within one module. System classes are skipped, so a program
        // may register its own "EDIT", which FindClass then prefers for that module.
        if (!c->system && sameName(c->name, cls->name) && c->instance == cls->instance) {
            SetLastError(ERROR_CLASS_ALREADY_EXISTS);
            return 0;
        }
    }
    // Class extra bytes start at zero. The atom is taken only after the checks, so a refused
    // registration uses none up.
    cls->extra.assign(size_t(cls->clsExtra), 0);
    cls->atom = r.nextAtom++;
    NoteProcCharset(cls->proc, cls->unicode);
    r.classes.push_back(cls);
    return cls->atom;
}

// Serves the A, W and Ex structs alike by touching only the fields they share. The name, small
// icon and unicode flag are left to the caller, which must set them before registerClass.
template <class WC>
std::shared_ptr<WindowClass> fromStruct(const WC* wc) {
    auto cls = std::make_shared<WindowClass>();
    cls->style = wc->style;
    cls->proc = wc->lpfnWndProc;
    cls->clsExtra = wc->cbClsExtra;
    cls->wndExtra = wc->cbWndExtra;
    cls->instance = wc->hInstance;
    cls->icon = wc->hIcon;
    cls->cursor = wc->hCursor;
    cls->background = wc->hbrBackground;
    return cls;
}

// Matches only the module's own class, without the fallbacks of FindClass, so one module can't
// remove a class of another or of the system.
bool unregister(const std::u16string& name, HINSTANCE instance) {
    auto& v = registry().classes;
    auto it = std::find_if(v.begin(), v.end(),
                           [&](auto& c) { return !c->system && sameName(c->name, name) && c->instance == instance; });
    if (it == v.end()) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return false;
    }
    v.erase(it);  // windows of the class keep their shared copy
    return true;
}

// The class name is left to the caller because its character type depends on the struct.
template <class WC>
void toStruct(const WindowClass& c, WC* wc) {
    wc->style = c.style;
    wc->lpfnWndProc = c.proc;
    wc->cbClsExtra = c.clsExtra;
    wc->cbWndExtra = c.wndExtra;
    wc->hInstance = c.instance;
    wc->hIcon = c.icon;
    wc->hCursor = c.cursor;
    wc->hbrBackground = c.background;
    wc->lpszMenuName = nullptr;
}

}  // namespace
}  // namespace orvo

using namespace orvo;

ATOM RegisterClassA(const WNDCLASSA* wc) {
    // The comma expression sets the error and still yields 0 as the result.
    if (!wc || !wc->lpszClassName) return SetLastError(ERROR_INVALID_PARAMETER), ATOM(0);
    auto cls = fromStruct(wc);
    cls->name = ClassNameFromArg(wc->lpszClassName);
    if (wc->lpszMenuName && !IS_INTRESOURCE(wc->lpszMenuName)) cls->menuName = WideFromAnsi(wc->lpszMenuName);
    return registerClass(cls);
}

ATOM RegisterClassW(const WNDCLASSW* wc) {
    if (!wc || !wc->lpszClassName) return SetLastError(ERROR_INVALID_PARAMETER), ATOM(0);
    auto cls = fromStruct(wc);
    cls->name = ClassNameFromArgW(wc->lpszClassName);
    // Must be set before registerClass, which passes the flag on to NoteProcCharset.
    cls->unicode = true;
    return registerClass(cls);
}

ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
    // cbSize has to match exactly, which refuses a struct of another layout before its later
    // fields are read.
    if (!wc || wc->cbSize != sizeof(WNDCLASSEXA) || !wc->lpszClassName)
        return SetLastError(ERROR_INVALID_PARAMETER), ATOM(0);
    auto cls = fromStruct(wc);
    cls->name = ClassNameFromArg(wc->lpszClassName);
    cls->iconSmall = wc->hIconSm;
    return registerClass(cls);
}

ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
    if (!wc || wc->cbSize != sizeof(WNDCLASSEXW) || !wc->lpszClassName)
        return SetLastError(ERROR_INVALID_PARAMETER), ATOM(0);
    auto cls = fromStruct(wc);
    cls->name = ClassNameFromArgW(wc->lpszClassName);
    cls->iconSmall = wc->hIconSm;
    cls->unicode = true;
    return registerClass(cls);
}

BOOL UnregisterClassA(LPCSTR name, HINSTANCE instance) { return unregister(ClassNameFromArg(name), instance); }
BOOL UnregisterClassW(LPCWSTR name, HINSTANCE instance) { return unregister(ClassNameFromArgW(name), instance); }

BOOL GetClassInfoA(HINSTANCE instance, LPCSTR name, WNDCLASSA* wc) {
    auto cls = FindClass(ClassNameFromArg(name), instance);
    if (!cls || !wc) return SetLastError(ERROR_CLASS_DOES_NOT_EXIST), FALSE;
    toStruct(*cls, wc);
    // Hands back the caller's own pointer, so an atom comes back as an atom and a string lives
    // only as long as the caller keeps it. hInstance names the module that registered the class,
    // which may differ from the one asked for.
    wc->lpszClassName = name;
    return TRUE;
}

BOOL GetClassInfoW(HINSTANCE instance, LPCWSTR name, WNDCLASSW* wc) {
    auto cls = FindClass(ClassNameFromArgW(name), instance);
    if (!cls || !wc) return SetLastError(ERROR_CLASS_DOES_NOT_EXIST), FALSE;
    toStruct(*cls, wc);
    wc->lpszClassName = name;
    return TRUE;
}

int GetClassNameA(HWND hwnd, LPSTR buffer, int size) {
    Window* w = GetWindowObject(hwnd);
    if (!w || !buffer || size <= 0) return 0;
    std::string s = AnsiFromWide(w->cls->name);
    // size counts the terminator: with size 3, "EDIT" is cut to "ED" and 2 is returned. The size
    // <= 0 test above keeps size - 1 from wrapping to a huge value.
    size_t n = std::min(s.size(), size_t(size - 1));
    std::copy_n(s.data(), n, buffer);
    buffer[n] = 0;
    return int(n);
}

int GetClassNameW(HWND hwnd, LPWSTR buffer, int size) {
    Window* w = GetWindowObject(hwnd);
    if (!w || !buffer || size <= 0) return 0;
    size_t n = std::min(w->cls->name.size(), size_t(size - 1));
    std::copy_n(w->cls->name.data(), n, buffer);
    buffer[n] = 0;
    return int(n);
}

ULONG_PTR GetClassLongPtrA(HWND hwnd, int index) {
    Window* w = GetWindowObject(hwnd);
    if (!w) return 0;
    const WindowClass& c = *w->cls;
    switch (index) {
    case GCLP_HBRBACKGROUND: return c.background;
    case GCLP_HCURSOR: return c.cursor;
    case GCLP_HICON: return c.icon;
    case GCLP_HMODULE: return c.instance;
    case GCL_CBWNDEXTRA: return ULONG_PTR(c.wndExtra);
    case GCL_CBCLSEXTRA: return ULONG_PTR(c.clsExtra);
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(c.proc);
    case GCL_STYLE: return c.style;
    case GCW_ATOM: return c.atom;
    default:
        // Indexes from 0 up are byte offsets into the class extra bytes, and the whole value must
        // fit. With 12 extra bytes and an 8-byte LONG_PTR, offsets 0 to 4 are valid.
        if (index >= 0 && size_t(index) + sizeof(LONG_PTR) <= c.extra.size()) {
            LONG_PTR v;
            // memcpy because the offset need not be aligned for a LONG_PTR.
            std::memcpy(&v, c.extra.data() + index, sizeof v);
            return ULONG_PTR(v);
        }
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
}

ULONG_PTR SetClassLongPtrA(HWND hwnd, int index, LONG_PTR value) {
    Window* w = GetWindowObject(hwnd);
    if (!w) return 0;
    // The class object is shared, so a change reaches all its windows, not just hwnd.
    WindowClass& c = *w->cls;
    // Read before the switch overwrites it, as the previous value is the result.
    ULONG_PTR old = GetClassLongPtrA(hwnd, index);
    switch (index) {
    case GCLP_HBRBACKGROUND: c.background = HBRUSH(value); break;
    case GCLP_HCURSOR: c.cursor = HCURSOR(value); break;
    case GCLP_HICON: c.icon = HICON(value); break;
    case GCL_STYLE: c.style = UINT(value); break;
    default:
        if (index >= 0 && size_t(index) + sizeof(LONG_PTR) <= c.extra.size()) {
            std::memcpy(c.extra.data() + index, &value, sizeof value);
            break;
        }
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    return old;
}
