// Invoke and GetIDsOfNames served from a dispatch table.
#include <climits>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/com/com_internal.h"
#include "platform/com/dispatch_table.h"
#include "platform/com/guard.h"
#include "platform/com/unknown_impl.h"

namespace orvo::com {
namespace {

using internal::EqualsNoCase;

// Marks a parameter that no caller argument feeds, and a badArg the binding did not set.
constexpr UINT kNoArg = UINT_MAX;

// Compares ASCII names, folding only A to Z: "Open" equals "OPEN". A null name equals nothing, not
// even another null.
bool SameName(const char* a, const char* b) {
    if (!a || !b) return false;
    for (;; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'A' && x <= 'Z') x = char(x + 32);
        if (y >= 'A' && y <= 'Z') y = char(y + 32);
        if (x != y) return false;
        if (!x) return true;
    }
}

// The declared default as a VARIANT of the parameter's base type.
HRESULT MakeDefault(const DispParam& p, VARTYPE base, VARIANT* out) {
    VariantInit(out);
    if (!p.HasDefault()) {
        // A Variant parameter gets the standard "left out" marker, so the callee can tell a
        // missing argument from an empty one. An array type stays VT_EMPTY here.
        if (base == VT_VARIANT) {
            out->vt = VT_ERROR;
            out->scode = DISP_E_PARAMNOTFOUND;
        } else if (!(base & VT_ARRAY)) {
            out->vt = base;  // zero of the type (a null BSTR, a null pointer)
        }
        return S_OK;
    }
    VARIANT value;
    VariantInit(&value);
    if (p.def.vt == VT_BSTR) {
        value.vt = VT_BSTR;
        value.bstrVal = SysAllocString(p.def.text);
        // A null default text gives a null BSTR, which is a valid value; only a failed copy of
        // real text is an error.
        if (p.def.text && !value.bstrVal) return E_OUTOFMEMORY;
    } else {
        VARIANT number;
        VariantInit(&number);
        number.vt = VT_R8;
        number.dblVal = p.def.number;
        // Numeric defaults are stored as doubles and brought to their declared type first: 3.0
        // declared VT_I4 becomes the integer 3.
        HRESULT hr = VariantChangeType(&value, &number, 0, p.def.vt);
        if (FAILED(hr)) return hr;
    }
    // A Variant parameter keeps the default's own type. The value moves to out here, so it must
    // not be cleared as well.
    if (base == VT_VARIANT || base == value.vt) {
        *out = value;
        return S_OK;
    }
    // The default's type may differ from the parameter's, as with a VT_I4 default for a VT_R8
    // parameter. The temporary is cleared whether or not the conversion worked, since it may own a
    // string.
    HRESULT hr = VariantChangeType(out, &value, 0, base);
    VariantClear(&value);
    return hr;
}

// A left-out argument, also when passed on by reference (an optional Variant forwarded).
bool IsMissingMarker(const VARIANT* v) {
    // Unwraps a single level of reference, which is enough for a forwarded Variant.
    if (v && v->vt == (VT_BYREF | VT_VARIANT)) v = v->pvarVal;
    return v && v->vt == VT_ERROR && v->scode == DISP_E_PARAMNOTFOUND;
}

// Pointer to the value slot of a VARIANT used as storage for a by-reference argument.
void* SlotOf(VARIANT* store, VARTYPE base) {
    // The members of the VARIANT's value union share one address, so &llVal serves as a LONG* for
    // VT_I4 or a BSTR* for VT_BSTR. A Variant parameter needs the whole VARIANT instead.
    return base == VT_VARIANT ? static_cast<void*>(store) : static_cast<void*>(&store->llVal);
}

void FillExcepInfo(EXCEPINFO* info, HRESULT hr) {
    *info = EXCEPINFO{};
    info->scode = hr;
    IErrorInfo* error = nullptr;
    // GetErrorInfo also takes the error object off the thread, so these details can be read once.
    // Without an error object the caller still gets scode.
    if (GetErrorInfo(0, &error) == S_OK && error) {
        error->GetSource(&info->bstrSource);
        error->GetDescription(&info->bstrDescription);
        error->GetHelpFile(&info->bstrHelpFile);
        error->GetHelpContext(&info->dwHelpContext);
        error->Release();
    }
}

// One parameter's state during a call. If neither ownsArg nor usesStore is set, arg borrows the
// caller's data and must not be cleared.
struct ArgState {
    VARIANT arg;         // what the thunk receives
    VARIANT store;       // owned storage behind a by-reference argument
    VARIANT* writeBack;  // caller's VARIANT (by reference) that receives store after the call
    bool ownsArg;        // arg holds owned copies (by-value arguments)
    bool usesStore;
};

// Frees the converted copies on every way out of TableInvoke. Code that hands a store to the
// caller must clear usesStore, or the value would be freed twice.
class ArgCleanup {
public:
    explicit ArgCleanup(std::span<ArgState> s) : states_(s) {}
    ~ArgCleanup() {
        for (ArgState& st : states_) {
            if (st.ownsArg) VariantClear(&st.arg);
            if (st.usesStore) VariantClear(&st.store);
        }
    }

private:
    std::span<ArgState> states_;
};

// Scalars whose VARIANT owns nothing: an argument already of the row's type is taken as it stands.
bool OwnsNothing(VARTYPE vt) { return internal::IsNumericVariantType(vt) || vt == VT_ERROR; }

}  // namespace

namespace {

// A large table's rows by name and by id, in table order, built once: every
// late-bound call looks a member up by name and then by id, and the control's
// table holds hundreds of rows. Small tables are scanned.
struct TableIndex {
    // Keys are folded by FoldedName. Each entry is a list because the get and put rows of one
    // property share name and dispid.
    std::unordered_map<std::u16string, std::vector<const DispMember*>> byName;
    std::unordered_map<DISPID, std::vector<const DispMember*>> byId;
};

// A table of 31 rows is scanned; one of 32 gets an index.
constexpr size_t kIndexedRows = 32;

template <class Char>
std::u16string FoldedName(const Char* s) {
    std::u16string key;
    for (; *s; ++s) {
        // Going through the unsigned type keeps a char such as 0xE9 at 0x00E9; where char is
        // signed, a direct conversion would give 0xFFE9 and the key would not match.
        char16_t c = char16_t(std::make_unsigned_t<Char>(*s));
        key.push_back(c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c);
    }
    return key;
}

const TableIndex* BuildIndex(const DispTable& table) {
    static std::mutex lock;
    // Keyed by the address and number of rows, and the indexes store row pointers. An indexed
    // table must therefore stay in place, unchanged, for the rest of the process.
    static std::map<std::pair<const DispMember*, size_t>, std::unique_ptr<TableIndex>> indexes;
    // Held through the build, so two threads asking for a new table cannot both fill its index.
    std::lock_guard<std::mutex> hold(lock);
    std::unique_ptr<TableIndex>& index = indexes[{table.members.data(), table.members.size()}];
    if (!index) {
        index = std::make_unique<TableIndex>();
        for (const DispMember& row : table.members) {
            if (row.name) index->byName[FoldedName(row.name)].push_back(&row);
            index->byId[row.dispid].push_back(&row);
        }
    }
    return index.get();
}

const TableIndex* IndexOf(const DispTable& table) {
    if (table.members.size() < kIndexedRows) return nullptr;
    // Indexes live as long as the process: the last few found on this thread
    // are answered without the lock (a call goes to one or two tables in turn).
    struct Recent {
        const DispMember* rows = nullptr;
        size_t count = 0;
        const TableIndex* index = nullptr;
    };
    thread_local Recent recent[4];
    thread_local unsigned next = 0;
    for (const Recent& r : recent)
        if (r.rows == table.members.data() && r.count == table.members.size()) return r.index;
    const TableIndex* index = BuildIndex(table);
    // The four entries are replaced in turn: a fifth table takes the place of the first.
    recent[next++ % std::size(recent)] = Recent{table.members.data(), table.members.size(), index};
    return index;
}

bool InTable(const DispTable& table, const DispMember* row) {
    return row >= table.members.data() && row < table.members.data() + table.members.size();
}

}  // namespace

// With kind 0 the first row in table order wins, whichever accessor it is; both the index lists
// and the scan keep that order.
const DispMember* FindMember(const DispTable& table, DISPID id, WORD kind) {
    if (const TableIndex* index = IndexOf(table)) {
        auto it = index->byId.find(id);
        if (it != index->byId.end()) {
            for (const DispMember* row : it->second)
                if (InTable(table, row) && row->dispid == id && (kind == 0 || row->kind == kind)) return row;
            return nullptr;  // the id is there, not with this kind
        }
    }
    // Small tables, and whatever the index does not hold.
    for (const DispMember& row : table.members)
        if (row.dispid == id && (kind == 0 || row.kind == kind)) return &row;
    return nullptr;
}

const DispMember* FindMember(const DispTable& table, const char16_t* name, WORD kind) {
    if (!name) return nullptr;
    if (const TableIndex* index = IndexOf(table)) {
        // The key is folded just as BuildIndex folds the row names; a name not found here still
        // goes through the scan below.
        auto it = index->byName.find(FoldedName(name));
        if (it != index->byName.end()) {
            for (const DispMember* row : it->second)
                if (InTable(table, row) && EqualsNoCase(name, row->name) && (kind == 0 || row->kind == kind))
                    return row;
            return nullptr;  // the name is there, not with this kind
        }
    }
    for (const DispMember& row : table.members)
        if (EqualsNoCase(name, row.name) && (kind == 0 || row.kind == kind)) return &row;
    return nullptr;
}

namespace {

// Picks the row for an Invoke. The order of kOrder decides, not the order of the table: for
// DISPATCH_METHOD | DISPATCH_PROPERTYGET a method row is taken before a get row, even if the get
// is listed first.
const DispMember* SelectRow(const DispTable& table, DISPID id, WORD flags) {
    // Put and put-by-reference are exact; a call may also read a property.
    static const WORD kOrder[] = {DISPATCH_PROPERTYPUTREF, DISPATCH_PROPERTYPUT, DISPATCH_METHOD, DISPATCH_PROPERTYGET};
    if (const TableIndex* index = IndexOf(table)) {
        // The rows chosen last on this thread, by index, id and flags: a
        // control is asked the same few members over and over. An index
        // lives as long as the process, so its rows never go stale.
        struct Chosen {
            const TableIndex* index = nullptr;
            DISPID id = 0;
            WORD flags = 0;
            const DispMember* row = nullptr;
        };
        thread_local Chosen chosen[64];
        // Different requests can share a slot, so index, id and flags are all compared before its
        // row is used. A collision costs a new lookup, not a wrong row.
        Chosen& slot = chosen[(uint32_t(id) * 2654435761u ^ flags) % std::size(chosen)];
        if (slot.index == index && slot.id == id && slot.flags == flags) return slot.row;
        // The id's rows once, then the kinds in order (as FindMember per kind answers).
        auto it = index->byId.find(id);
        if (it != index->byId.end()) {
            const DispMember* found = nullptr;
            for (WORD kind : kOrder) {
                if (!(flags & kind)) continue;
                for (const DispMember* row : it->second)
                    if (InTable(table, row) && row->dispid == id && row->kind == kind) {
                        found = row;
                        break;
                    }
                if (found) break;
            }
            // A null result is remembered too: the id exists, but with none of the kinds asked
            // for.
            slot = Chosen{index, id, flags, found};
            return found;
        }
    }
    for (WORD kind : kOrder) {
        if (!(flags & kind)) continue;
        for (const DispMember& row : table.members)
            if (row.dispid == id && row.kind == kind) return &row;
    }
    return nullptr;
}

}  // namespace

// Resolves names[0] as the member and the remaining names as its parameters, whose ids are
// zero-based positions in declaration order. For a member with parameters (path, mode), "mode"
// gets 1, which TableInvoke accepts as a named argument id.
HRESULT TableGetIDsOfNames(const DispTable& table, REFIID riid, LPOLESTR* names, UINT count, DISPID* ids) {
    if (!IsEqualGUID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    if (!names || !ids || count == 0) return E_INVALIDARG;
    // Preset so that names not found stay marked, and so that the loop below can tell when a later
    // accessor still has to be searched.
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    const DispMember* member = FindMember(table, names[0]);
    if (!member) return DISP_E_UNKNOWNNAME;
    ids[0] = member->dispid;
    HRESULT hr = S_OK;
    for (UINT i = 1; i < count; ++i) {
        // Parameter names: the first accessor of this dispid that has one.
        for (const DispMember& row : table.members) {
            if (row.dispid != member->dispid) continue;
            DISPID index = 0;
            for (const DispParam& p : row.params) {
                if (EqualsNoCase(names[i], p.name)) {
                    ids[i] = index;
                    break;
                }
                ++index;
            }
            if (ids[i] != DISPID_UNKNOWN) break;
        }
        // The loop goes on after an unknown name, so the caller gets every id that could be found
        // along with the error.
        if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

// Runs one late-bound call in stages: choose the row, map the rgvarg entries to parameters,
// convert each to its declared type, call the binding, then hand back by-reference values and the
// result. Values converted here belong to states, and ArgCleanup frees whatever has not been
// handed over by the end.
HRESULT TableInvoke(const DispTable& table, void* self, DISPID id, REFIID riid, WORD flags, DISPPARAMS* params,
                    VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) {
    if (!IsEqualGUID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    if (!params) return E_INVALIDARG;
    // More named arguments than arguments would make the unsigned subtraction for positional wrap
    // around.
    if (params->cNamedArgs > params->cArgs || (params->cArgs && !params->rgvarg) ||
        (params->cNamedArgs && !params->rgdispidNamedArgs))
        return E_INVALIDARG;
    const DispMember* row = SelectRow(table, id, flags);
    // A row may be listed without a binding; to the caller it then looks like a missing member.
    if (!row || !row->bind.call) return DISP_E_MEMBERNOTFOUND;
    const bool isPut = row->kind == DISPATCH_PROPERTYPUT || row->kind == DISPATCH_PROPERTYPUTREF;

    const DispParam* decl = row->params.begin();
    const UINT total = UINT(row->params.size());
    // The return value is a parameter of the binding but not one the caller can pass: a row with
    // two inputs and a retval has total 3 and formal 2.
    const bool hasRetval = total > 0 && decl[total - 1].IsRetval();
    const UINT formal = hasRetval ? total - 1 : total;
    // argErr takes an index into rgvarg, not a parameter position, so callers pass source[p]. With
    // kNoArg it is left untouched.
    auto fail = [&](HRESULT hr, UINT argIndex) {
        if (argErr && argIndex != kNoArg) *argErr = argIndex;
        return hr;
    };

    // Which rgvarg entry feeds each parameter.
    internal::Scratch<UINT> source(total);
    internal::Scratch<ArgState> states(total);
    internal::Scratch<VARIANT> args(total);
    if (!source.ok() || !states.ok() || !args.ok()) return E_OUTOFMEMORY;
    for (UINT p = 0; p < total; ++p) source[p] = kNoArg;
    const UINT positional = params->cArgs - params->cNamedArgs;
    // Named arguments occupy the front of rgvarg, so name i belongs to rgvarg[i].
    for (UINT i = 0; i < params->cNamedArgs; ++i) {
        DISPID named = params->rgdispidNamedArgs[i];
        // The value of a put is its last parameter: for an indexed property (index, value), formal
        // is 2 and the value goes to parameter 1.
        if (named == DISPID_PROPERTYPUT && isPut && formal > 0) named = DISPID(formal - 1);
        // Refuses ids out of range, the retval's position, and a parameter named twice.
        if (named < 0 || UINT(named) >= formal || source[UINT(named)] != kNoArg) return fail(DISP_E_PARAMNOTFOUND, i);
        source[UINT(named)] = i;
    }
    if (positional > formal) return DISP_E_BADPARAMCOUNT;
    // Positional arguments are stored in reverse at the end of rgvarg. With cArgs 3 and one named,
    // parameter 0 reads rgvarg[2] and parameter 1 reads rgvarg[1]. A parameter that was also named
    // is an error.
    for (UINT p = 0; p < positional; ++p) {
        if (source[p] != kNoArg) return fail(DISP_E_PARAMNOTFOUND, params->cArgs - 1 - p);
        source[p] = params->cArgs - 1 - p;
    }

    // Every state must be valid before cleanup is constructed, because its destructor looks at all
    // of them, even after an early return in the loop below.
    for (ArgState& st : states.span()) {
        VariantInit(&st.arg);
        VariantInit(&st.store);
        st.writeBack = nullptr;
        st.ownsArg = st.usesStore = false;
    }
    ArgCleanup cleanup(states.span());

    for (UINT p = 0; p < total; ++p) {
        const DispParam& d = decl[p];
        const VARTYPE base = VARTYPE(d.vt & ~VT_BYREF);
        const bool byRef = (d.vt & VT_BYREF) != 0;
        ArgState& st = states[p];
        VARIANT* src = source[p] == kNoArg ? nullptr : &params->rgvarg[source[p]];
        // The marker counts as a left-out argument only for an optional parameter. A required
        // Variant receives it as an ordinary value; any other required type refuses it.
        bool missing = src == nullptr || (IsMissingMarker(src) && d.IsOptional());
        if (src && IsMissingMarker(src) && !d.IsOptional() && base != VT_VARIANT)
            return fail(DISP_E_PARAMNOTOPTIONAL, source[p]);
        // Only the retval may lack both an argument and a default, since the callee fills it.
        if (!src && !d.IsOptional() && !d.IsRetval()) return DISP_E_BADPARAMCOUNT;
        // Checked before the conversions below, which read through the pointer.
        if (src && (src->vt & VT_BYREF) && !src->byref) return fail(E_POINTER, source[p]);

        if (!byRef) {
            // Nothing to own or convert; a string of the right type is lent as
            // it stands, as Automation passes one: the callee reads it, never frees it.
            if (!missing && src->vt == base && (OwnsNothing(base) || base == VT_BSTR)) {
                // ownsArg stays false: the string still belongs to the caller, and clearing arg
                // would free it.
                st.arg = *src;
                continue;
            }
            HRESULT hr;
            if (missing) hr = MakeDefault(d, base, &st.arg);
            else if (base == VT_VARIANT) hr = VariantCopyInd(&st.arg, src);
            else hr = VariantChangeType(&st.arg, src, 0, base);
            // Set before the check, so a failed conversion is cleaned up too.
            st.ownsArg = true;
            // Overflow keeps its own code; other conversion failures are reported as a type
            // mismatch. For a failed default, source[p] is kNoArg and argErr is not written.
            if (FAILED(hr)) return fail(hr == DISP_E_OVERFLOW ? hr : DISP_E_TYPEMISMATCH, source[p]);
            continue;
        }

        // By reference: the caller's own storage when the types agree, else ours.
        if (!missing && src->vt == d.vt) {
            // The callee writes straight into the caller's variable, so nothing has to be copied
            // back.
            st.arg = *src;
            continue;
        }
        st.usesStore = true;
        HRESULT hr = S_OK;
        // False only for a pure [out] parameter; one with no direction flags counts as input.
        const bool wantsInput = !(d.flags & PARAMFLAG_FOUT) || (d.flags & PARAMFLAG_FIN);
        if (d.IsRetval()) {
            if (base != VT_VARIANT) st.store.vt = base;
        } else if (missing) {
            hr = MakeDefault(d, base, &st.store);
        } else if (src->vt == (VT_BYREF | VT_VARIANT) && src->pvarVal) {
            // The caller passed a reference to a VARIANT for a typed parameter. If it holds the
            // string "12" and the parameter is a VT_I4 reference, the callee works on the integer
            // 12 in store, and the caller's VARIANT receives the final integer after the call.
            st.writeBack = src->pvarVal;
            if (base == VT_VARIANT) {
                st.usesStore = false;
                st.writeBack = nullptr;
                st.arg = *src;
                continue;
            }
            if (wantsInput && src->pvarVal->vt != VT_EMPTY) hr = VariantChangeType(&st.store, src->pvarVal, 0, base);
            else st.store.vt = base;
        } else if (base == VT_VARIANT) {
            hr = VariantCopy(&st.store, src);  // the callee sees the caller's VARIANT as given
        } else if (src->vt & VT_BYREF) {
            // A reference to another type, such as VT_I2 for a VT_I4 parameter, is refused: a
            // converted copy would cut the callee off from the caller's variable.
            hr = DISP_E_TYPEMISMATCH;
        } else if (wantsInput) {
            // A plain value for a by-reference parameter: the callee may change the copy, but with
            // no writeBack the change is dropped after the call.
            hr = VariantChangeType(&st.store, src, 0, base);
        } else {
            st.store.vt = base;
        }
        if (FAILED(hr)) return fail(hr == DISP_E_OVERFLOW ? hr : DISP_E_TYPEMISMATCH, source[p]);
        // Needed for a left-out array, which MakeDefault leaves as VT_EMPTY.
        if (base != VT_VARIANT && st.store.vt != base) st.store.vt = base;
        st.arg.vt = d.vt;
        // Points into states, so its elements must not move until the call and the write-back are
        // done.
        st.arg.byref = SlotOf(&st.store, base);
    }

    // The binding gets the arguments in declaration order. These are shallow copies; ownership
    // stays with states.
    for (UINT p = 0; p < total; ++p) args[p] = states[p].arg;
    UINT badArg = kNoArg;
    HRESULT hr;
    try {
        hr = row->bind.call(self, args.data(), &badArg);
    } catch (...) {
        hr = HResultFromCurrentException();  // nothing may cross the COM boundary
    }
    // The binding reports a parameter position, which source turns into the caller's rgvarg index.
    // This is checked before hr, so it takes precedence.
    if (badArg != kNoArg) return fail(DISP_E_TYPEMISMATCH, badArg < total ? source[badArg] : kNoArg);
    if (FAILED(hr)) {
        // A caller that passed no EXCEPINFO gets the real error code; otherwise the code moves to
        // scode and DISP_E_EXCEPTION tells the caller to look there.
        if (!excepInfo) return hr;
        FillExcepInfo(excepInfo, hr);
        return DISP_E_EXCEPTION;
    }

    for (UINT p = 0; p < total; ++p) {
        ArgState& st = states[p];
        // Reached only when the call succeeded, so a failed one leaves the caller's VARIANTs as
        // they were.
        if (st.writeBack) {
            VariantClear(st.writeBack);
            *st.writeBack = st.store;
            // The value now belongs to the caller's VARIANT.
            st.usesStore = false;
        }
    }
    // Initialized, not cleared: what result held before is overwritten without being freed, so the
    // caller must not pass in a value that still owns something.
    if (result) VariantInit(result);
    if (hasRetval) {
        ArgState& st = states[total - 1];
        // If the caller wants no result, the value stays in store and ArgCleanup frees it.
        if (result && st.usesStore) {
            *result = st.store;
            st.usesStore = false;
        }
    }
    // Returns hr rather than S_OK, so success codes such as S_FALSE reach the caller.
    return hr;
}

// ---- ITypeInfo over a table ----
namespace {

// Answers type questions and calls directly from the table. It keeps a reference to the table, not
// a copy, so the table must outlive every type info made from it.
class TableTypeInfo final : public RefCounted<TableTypeInfo, 1, ITypeInfo> {
public:
    explicit TableTypeInfo(const DispTable& table) : table_(table) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        return QuerySingle<ITypeInfo>(this, riid, IID_ITypeInfo, object);
    }
    HRESULT STDMETHODCALLTYPE GetGuid(GUID* guid) override {
        if (!guid) return E_POINTER;
        *guid = table_.iid ? *table_.iid : GUID_NULL;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetNames(MEMBERID id, BSTR* names, UINT max, UINT* count) override {
        if (!names || !count) return E_INVALIDARG;
        *count = 0;
        const DispMember* row = FindMember(table_, id);
        if (!row) return TYPE_E_ELEMENTNOTFOUND;
        if (max == 0) return S_OK;
        names[(*count)++] = internal::AllocBstr(row->name);
        for (const DispParam& p : row->params) {
            // The member's name uses the first place: with max 2, a method with three parameters
            // returns its name and the first parameter's. The retval is left out.
            if (*count >= max) break;
            if (!p.IsRetval()) names[(*count)++] = internal::AllocBstr(p.name ? p.name : "");
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) override {
        return TableGetIDsOfNames(table_, IID_NULL, names, count, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(void* instance, MEMBERID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO* excepInfo, UINT* argErr) override {
        // instance becomes the binding's self, so null is refused before any lookup.
        if (!instance) return E_INVALIDARG;
        return TableInvoke(table_, instance, id, IID_NULL, flags, params, result, excepInfo, argErr);
    }
    HRESULT STDMETHODCALLTYPE GetDocumentation(MEMBERID id, BSTR* name, BSTR* doc, DWORD* helpContext,
                                               BSTR* helpFile) override {
        const char* n = table_.name;
        const char* h = table_.help;
        // MEMBERID_NIL asks about the interface itself, which is answered with the table's own
        // name and help.
        if (id != MEMBERID_NIL) {
            const DispMember* row = FindMember(table_, id);
            if (!row) return TYPE_E_ELEMENTNOTFOUND;
            n = row->name;
            h = row->help;
        }
        if (name) *name = n ? internal::AllocBstr(n) : nullptr;
        if (doc) *doc = h ? internal::AllocBstr(h) : nullptr;
        if (helpContext) *helpContext = 0;
        if (helpFile) *helpFile = nullptr;
        return S_OK;
    }
    const DispTable* STDMETHODCALLTYPE DispatchTable() override { return &table_; }

private:
    friend RefCounted<TableTypeInfo, 1, ITypeInfo>;
    ~TableTypeInfo() = default;
    const DispTable& table_;
};

// Tells whether a parameter declared as table can be served by a binding that takes bound. Being
// by reference must match on both sides, because the binding receives either a value or a pointer.
bool Compatible(VARTYPE table, VARTYPE bound) {
    if ((table & VT_BYREF) != (bound & VT_BYREF)) return false;
    VARTYPE t = VARTYPE(table & ~VT_BYREF), b = VARTYPE(bound & ~VT_BYREF);
    // A bare VT_ARRAY in the binding accepts an array of any element type.
    if (b == VT_ARRAY) return (t & VT_ARRAY) != 0;
    if ((t & VT_ARRAY) || t == b) return t == b;
    // Integers, booleans and error codes of one size bind to each other, as do
    // the interfaces; any other type only to itself.
    auto cls = [](VARTYPE v) {
        // Puts types into groups by number: interfaces are 100, integers their size in bytes, the
        // rest the negated type. VT_I4 gives 4 and VT_R4, whose type number is also 4, gives -4,
        // so they stay apart.
        if (v == VT_UNKNOWN || v == VT_DISPATCH) return 100;
        const auto storage = internal::VariantTypeStorage(v == VT_HRESULT ? VARTYPE(VT_ERROR) : v);
        return storage.integer ? int(storage.size) : -int(v);
    };
    if (cls(t) != cls(b)) return false;
    // An interface returned through a pointer must really be what the table says.
    if (cls(t) == 100 && (table & VT_BYREF) && t == VT_DISPATCH && b == VT_UNKNOWN) return false;
    return true;
}

}  // namespace

HRESULT CreateTableTypeInfo(const DispTable& table, ITypeInfo** info) {
    if (!info) return E_POINTER;
    *info = new (std::nothrow) TableTypeInfo(table);
    return *info ? S_OK : E_OUTOFMEMORY;
}

// Checks the rules that lookup and TableInvoke rely on. Returns the first problem found as text,
// or an empty string when there is none.
std::string ValidateTable(const DispTable& table) {
    auto where = [](const DispMember& row) {
        return std::string(row.name ? row.name : "(null)") + " (" + std::to_string(row.dispid) + ")";
    };
    for (size_t i = 0; i < table.members.size(); ++i) {
        const DispMember& row = table.members[i];
        if (!row.name || !*row.name) return "row " + std::to_string(i) + " has no name";
        if (row.kind != DISPATCH_METHOD && row.kind != DISPATCH_PROPERTYGET && row.kind != DISPATCH_PROPERTYPUT &&
            row.kind != DISPATCH_PROPERTYPUTREF)
            return where(row) + ": kind must be one DISPATCH_ value";
        // Compares each row with those before it. Accessors of one property must share both name
        // and dispid, and a kind may occur once per dispid; otherwise lookup by name and by id
        // could lead to different members. The earlier rows have passed the name check, so
        // other.name is not null.
        for (size_t j = 0; j < i; ++j) {
            const DispMember& other = table.members[j];
            if (other.dispid == row.dispid && !SameName(other.name, row.name))
                return where(row) + ": dispid also used by " + other.name;
            if (other.dispid != row.dispid && SameName(other.name, row.name))
                return where(row) + ": name also used with dispid " + std::to_string(other.dispid);
            if (other.dispid == row.dispid && other.kind == row.kind) return where(row) + ": accessor listed twice";
        }
        size_t n = row.params.size(), k = 0;
        size_t inputs = 0;
        for (const DispParam& p : row.params) {
            ++k;
            if (!p.name) return where(row) + ": parameter " + std::to_string(k) + " has no name";
            // TableInvoke looks for the retval only in the last position and passes the binding a
            // pointer to its storage.
            if (p.IsRetval() && (k != n || !(p.vt & VT_BYREF)))
                return where(row) + ": retval must be the last, by reference";
            if (!p.IsRetval()) ++inputs;
            if ((p.flags & PARAMFLAG_FOUT) && !(p.vt & VT_BYREF))
                return where(row) + ": [out] " + p.name + " must be by reference";
        }
        // A put needs a last input, since TableInvoke maps DISPID_PROPERTYPUT to it.
        bool hasRetval = n > 0 && row.params.begin()[n - 1].IsRetval();
        if ((row.kind == DISPATCH_PROPERTYPUT || row.kind == DISPATCH_PROPERTYPUTREF) && (inputs == 0 || hasRetval))
            return where(row) + ": a put takes the value as its last argument and has no retval";
        if (row.bind.call) {
            // The binding receives a bare array without a length, so its count must equal the
            // row's.
            if (row.bind.count != n)
                return where(row) + ": binding takes " + std::to_string(row.bind.count) + " arguments, row lists " +
                       std::to_string(n);
            k = 0;
            for (const DispParam& p : row.params) {
                if (!Compatible(p.vt, row.bind.types[k]))
                    return where(row) + ": argument " + p.name + " is declared " + std::to_string(p.vt) +
                           " but bound to " + std::to_string(row.bind.types[k]);
                ++k;
            }
        }
    }
    return {};
}

}  // namespace orvo::com
