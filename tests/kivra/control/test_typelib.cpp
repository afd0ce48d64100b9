// Every accessor of the type library, as listed in KIVRALib.expect, is served
// by the built objects: found by name and by dispatch id, described with the
// listed argument types and marks, and callable through Invoke with those
// arguments (members whose behaviour has not landed reach their E_NOTIMPL
// method).
#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kivra/control/CImageCtrl.h"
#include "kivra/control/CImageMF.h"
#include "kivra/control/CVAviFile.h"
#include "kivra/control/CVCrc.h"
#include "platform/win32/winnls.h"

namespace {

// One argument as the listing declares it, brought into the terms of DispParam so that vt and
// flags can be compared directly.
struct Arg {
    std::string name;
    VARTYPE vt = VT_EMPTY;  // with VT_BYREF for pointers
    USHORT flags = 0;
    bool hasDefault = false;
    // Kept as written in the listing; ExpectDefault decides whether it means a boolean, a null
    // string or a number.
    std::string defaultText;
};

// One line of the listing. Reading and writing a property are separate accessors, so a member is
// looked up by dispid together with kind.
struct Accessor {
    std::string itf;
    DISPID dispid = 0;
    std::string name;
    WORD kind = 0;
    std::vector<Arg> args;
    // The untouched source line, used as the message when a check on this accessor fails.
    std::string line;
};

// "name TYPE [marks]" as the type library describes an argument.
Arg ParseArg(const std::string& text) {
    // Splits the text at the first space and at " [", turns the type into a VARTYPE and the marks
    // into PARAMFLAG bits.
    Arg a;
    std::string rest;
    const size_t sp = text.find(' ');
    a.name = text.substr(0, sp);
    rest = text.substr(sp + 1);
    std::string type = rest, marks;
    const size_t br = rest.find(" [");
    if (br != std::string::npos) {
        type = rest.substr(0, br);
        // Minus three drops the space and both brackets. For "BSTR* [out, retval]" the size is 19
        // and br is 5, so 11 characters from position 7 give "out, retval".
        marks = rest.substr(br + 2, rest.size() - br - 3);
    }
    int stars = 0;
    while (!type.empty() && type.back() == '*') {
        type.pop_back();
        ++stars;
    }
    // Lookups use at(), so a type name not listed here throws and fails the test instead of
    // passing as VT_EMPTY.
    static const std::map<std::string, VARTYPE> kBase = {
        {"I2", VT_I2},
        {"I4", VT_I4},
        {"INT", VT_I4},
        {"R4", VT_R4},
        {"BOOL", VT_BOOL},
        {"BSTR", VT_BSTR},
        {"VARIANT", VT_VARIANT},
        {"OLE_COLOR", VT_I4},
        {"UI1", VT_UI1},
        {"IFontDisp", VT_DISPATCH},
        {"IPicture", VT_UNKNOWN},
    };
    if (type.rfind("SAFEARRAY(", 0) == 0) {
        // Ten characters of prefix and one closing parenthesis come off: "SAFEARRAY(UI1)" has 14,
        // leaving "UI1" and giving VT_ARRAY | VT_UI1.
        a.vt = VARTYPE(VT_ARRAY | kBase.at(type.substr(10, type.size() - 11)));
    } else if (type.size() > 9 && type.compare(type.size() - 9, 9, "Constants") == 0) {
        a.vt = VT_I4;  // enumerations are 32-bit
    } else {
        a.vt = kBase.at(type);
        // IFontDisp* is therefore plain VT_DISPATCH, while IFontDisp** keeps one star and becomes
        // VT_DISPATCH | VT_BYREF.
        if (a.vt == VT_DISPATCH || a.vt == VT_UNKNOWN) --stars;  // the interface pointer itself
    }
    if (stars > 0) a.vt = VARTYPE(a.vt | VT_BYREF);

    bool in = false, out = false;
    std::stringstream ms(marks);
    std::string m;
    while (std::getline(ms, m, ',')) {
        m.erase(0, m.find_first_not_of(' '));
        if (m == "in") in = true;
        else if (m == "out") out = true;
        else if (m == "retval") a.flags |= PARAMFLAG_FRETVAL;
        else if (m == "optional") a.flags |= PARAMFLAG_FOPT;
        else if (m.rfind("default ", 0) == 0) {
            a.flags |= PARAMFLAG_FHASDEFAULT;
            a.hasDefault = true;
            a.defaultText = m.substr(8);
        } else ADD_FAILURE() << "unknown mark " << m << " in " << text;
    }
    // An argument counts as input unless marked out. "out" alone gives FOUT, "in, out" gives both
    // bits, and no direction mark gives FIN.
    a.flags |= out ? PARAMFLAG_FOUT : PARAMFLAG_FIN;
    if (in && out) a.flags |= PARAMFLAG_FIN;
    return a;
}

std::vector<Accessor> LoadExpectations() {
    // If the file cannot be opened the result is an empty list, which the fixed counts in
    // ListsEveryAccessor turn into a failure.
    std::ifstream in(ORVO_BINARY_DIR "/generated/KIVRALib.expect");
    std::vector<Accessor> out;
    std::string line;
    while (std::getline(in, line)) {
        // Comment lines and enumeration lines describe no accessor.
        if (line.empty() || line[0] == '#' || line.rfind("enum\t", 0) == 0) continue;
        std::vector<std::string> f;
        std::stringstream ss(line);
        std::string cell;
        while (std::getline(ss, cell, '\t')) f.push_back(cell);
        Accessor acc;
        // Cells are tab-separated: interface, dispatch id, name, kind, then one cell per argument.
        // at() throws on a line with fewer than four cells.
        acc.itf = f.at(0);
        acc.dispid = std::stoi(f.at(1));
        acc.name = f.at(2);
        const std::string& k = f.at(3);
        // Any word other than get, put and putref is taken as a method.
        acc.kind = k == "get"      ? DISPATCH_PROPERTYGET
                   : k == "put"    ? DISPATCH_PROPERTYPUT
                   : k == "putref" ? DISPATCH_PROPERTYPUTREF
                                   : DISPATCH_METHOD;
        for (size_t i = 4; i < f.size(); ++i) acc.args.push_back(ParseArg(f[i]));
        acc.line = line;
        out.push_back(acc);
    }
    return out;
}

// The value a declared default stands for.
void ExpectDefault(const Arg& a, const orvo::com::DispParam& p, const std::string& where) {
    // A fatal failure leaves only this helper; the caller goes on with the next argument.
    ASSERT_TRUE(p.HasDefault()) << where;
    if (a.defaultText == "True" || a.defaultText == "False") {
        EXPECT_EQ(p.def.vt, VT_BOOL) << where;
        // Automation's true is -1, not 1, and the table keeps its default as a number.
        EXPECT_EQ(p.def.number, a.defaultText == "True" ? -1.0 : 0.0) << where;
    } else if (a.defaultText == "a null string") {
        EXPECT_EQ(p.def.vt, VT_BSTR) << where;
        // A null string differs from an empty one, so the pointer itself is checked.
        EXPECT_EQ(p.def.text, nullptr) << where;
    } else {
        EXPECT_EQ(p.def.number, std::stod(a.defaultText)) << where;
    }
}

// Storage for the arguments of one call, typed as the declaration asks.
class CallArgs {
public:
    // Takes the first count declarations, so count must not exceed their number; the caller adds a
    // declaration before asking for one more argument.
    explicit CallArgs(const std::vector<Arg>& declared, size_t count) {
        for (size_t i = 0; i < count; ++i) values_.push_back(Make(declared[i].vt));
    }
    // Clearing a by-reference VARIANT leaves its target alone, so the VARIANTs pointed to are
    // cleared separately. The raw buffers go with storage_.
    ~CallArgs() {
        for (VARIANT& v : values_) VariantClear(&v);
        for (VARIANT& v : refVariants_) VariantClear(&v);
    }
    // In the reverse order Invoke expects.
    std::vector<VARIANT> Reversed() const { return {values_.rbegin(), values_.rend()}; }

private:
    VARIANT Make(VARTYPE vt) {
        VARIANT v;
        VariantInit(&v);
        v.vt = vt;
        if (vt & VT_BYREF) {
            // Sixteen zeroed bytes are room for any scalar or pointer a call may write back. A
            // VARIANT is larger on 64-bit platforms, so it gets a real one from refVariants_.
            storage_.emplace_back(new unsigned char[16]());
            void* p = storage_.back().get();
            if ((vt & ~VT_BYREF) == VT_VARIANT) {
                refVariants_.emplace_back();
                VariantInit(&refVariants_.back());
                p = &refVariants_.back();
            }
            v.byref = p;
        } else if (vt == VT_BSTR) {
            v.bstrVal = SysAllocString(u"");
        } else if (vt == VT_VARIANT) {
            v.vt = VT_I4;  // any value will do for a VARIANT argument
        }
        return v;
    }
    std::vector<VARIANT> values_;
    std::vector<std::unique_ptr<unsigned char[]>> storage_;
    // A deque, because adding at its end does not move existing elements; addresses already stored
    // in byref stay valid.
    std::deque<VARIANT> refVariants_;
};

// Codes that mean the call was refused by the dispatch layer. DISP_E_EXCEPTION is left out on
// purpose, as it reports a failure from the method itself.
bool IsDispatchError(HRESULT hr) {
    return hr == DISP_E_MEMBERNOTFOUND || hr == DISP_E_BADPARAMCOUNT || hr == DISP_E_TYPEMISMATCH ||
           hr == DISP_E_PARAMNOTFOUND || hr == DISP_E_PARAMNOTOPTIONAL || hr == DISP_E_UNKNOWNNAME ||
           hr == DISP_E_BADVARTYPE;
}

// Holds one reference to an object per interface. Creation is checked non-fatally, so an entry can
// be null; the destructor skips those and the tests assert before use.
struct Objects {
    std::map<std::string, IDispatch*> byInterface;
    Objects() {
        auto make = [&](const char* itf, HRESULT (*create)(REFIID, void**)) {
            IDispatch* d = nullptr;
            EXPECT_EQ(create(IID_IDispatch, reinterpret_cast<void**>(&d)), S_OK) << itf;
            byInterface[itf] = d;
        };
        make("IImageCtrl", &kivra::CImageCtrl::CreateInstance);
        make("IImageMF", &kivra::CImageMF::CreateInstance);
        make("IVAviFile", &kivra::CVAviFile::CreateInstance);
        make("IVCrc", &kivra::CVCrc::CreateInstance);
    }
    ~Objects() {
        for (auto& [_, d] : byInterface)
            if (d) d->Release();
    }
};

// Every member has its behaviour; the only one left unimplemented by design
// answers E_NOTIMPL.
bool LeftUnimplemented(const std::string& itf, const std::string& name) {
    return itf == "IImageCtrl" && name == "CreateViewRectangle";
}

}  // namespace

TEST(KivraTypeLibrary, ListsEveryAccessor) {
    const std::vector<Accessor> all = LoadExpectations();
    std::map<std::string, int> counts;
    for (const Accessor& a : all) ++counts[a.itf];
    // These are numbers of accessors, not of names: a property with get and put counts twice.
    EXPECT_EQ(counts["IImageCtrl"], 253);
    EXPECT_EQ(counts["_IImageCtrlEvents"], 28);
    EXPECT_EQ(counts["IImageMF"], 23);
    EXPECT_EQ(counts["IVAviFile"], 9);
    EXPECT_EQ(counts["IVCrc"], 2);
    for (const orvo::com::DispTable* t : kKIVRALibTables) {
        EXPECT_EQ(orvo::com::ValidateTable(*t), "") << t->name;
        // An interface with no lines in the listing reads as zero here, so its table must then be
        // empty.
        EXPECT_EQ(t->members.size(), size_t(counts[t->name])) << t->name;
    }
    EXPECT_TRUE(k_IImageMFEventsTable.members.empty());
}

TEST(KivraTypeLibrary, EveryMemberIsReachableByNameAndIdWithItsArguments) {
    Objects objects;
    for (const Accessor& acc : LoadExpectations()) {
        const std::string& where = acc.line;
        ITypeInfo* info = nullptr;
        IDispatch* object = nullptr;
        if (acc.itf == "_IImageCtrlEvents") {
            // The event interface has no entry in Objects, so its type information is built
            // straight from the table.
            ASSERT_EQ(orvo::com::CreateTableTypeInfo(k_IImageCtrlEventsTable, &info), S_OK);
        } else {
            object = objects.byInterface.at(acc.itf);
            ASSERT_NE(object, nullptr) << where;
            ASSERT_EQ(object->GetTypeInfo(0, 0, &info), S_OK) << where;
        }

        // By name, in any letter case.
        std::u16string name = orvo::Utf16FromUtf8(acc.name);
        // Subtracting 32 turns an ASCII lower-case letter into its capital, for example 97 to 65;
        // other characters stay as they are.
        for (char16_t& c : name) c = (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
        LPOLESTR names[1] = {name.data()};
        DISPID id = 0;
        if (object) ASSERT_EQ(object->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK) << where;
        else ASSERT_EQ(info->GetIDsOfNames(names, 1, &id), S_OK) << where;
        EXPECT_EQ(id, acc.dispid) << where;

        // Described by id with the listed types and marks.
        const orvo::com::DispMember* m = orvo::com::FindMember(*info->DispatchTable(), acc.dispid, acc.kind);
        ASSERT_NE(m, nullptr) << where;
        EXPECT_EQ(std::string(m->name), acc.name) << where;
        ASSERT_EQ(m->params.size(), acc.args.size()) << where;
        // passed counts the arguments a caller supplies, leaving out the return value. required is
        // the position of the last non-optional one, since earlier optional arguments must still
        // be filled: in, optional, in, retval gives 3 for both.
        size_t required = 0, passed = 0;
        size_t i = 0;
        for (const orvo::com::DispParam& p : m->params) {
            const Arg& a = acc.args[i++];
            EXPECT_EQ(p.vt, a.vt) << where << " argument " << a.name;
            EXPECT_EQ(p.flags, a.flags) << where << " argument " << a.name;
            if (a.hasDefault) ExpectDefault(a, p, where + " argument " + a.name);
            if (!p.IsRetval()) {
                ++passed;
                if (!p.IsOptional()) required = passed;
            }
        }
        info->Release();
        // Events are only described; with no object there is nothing to invoke.
        if (!object) continue;

        // Called with every argument, with the required ones only, and with too many.
        const WORD kind = acc.kind;
        const bool put = kind == DISPATCH_PROPERTYPUT || kind == DISPATCH_PROPERTYPUTREF;
        // One required and one optional argument give calls with 2, 1 and 3 arguments. Without
        // optional ones the first two calls are alike.
        for (size_t count : {passed, required, passed + 1}) {
            if (put && count != passed) continue;  // a put's value is never optional
            std::vector<Arg> declared = acc.args;
            if (count > passed) {
                Arg extra;
                extra.name = "extra";
                extra.vt = VT_I4;
                // The extra goes in at position passed, ahead of a trailing return value, so that
                // CallArgs picks it up as the last argument sent.
                declared.insert(declared.begin() + long(passed), extra);
            }
            CallArgs args(declared, count);
            // These are shallow copies of the VARIANTs owned by args, which must outlive the call
            // and alone clears them.
            std::vector<VARIANT> rev = args.Reversed();
            // A property put has to name its new value with DISPID_PROPERTYPUT. Named arguments
            // come first, and after the reversal the value is indeed element 0.
            DISPID named = DISPID_PROPERTYPUT;
            DISPPARAMS params{rev.data(), put ? &named : nullptr, UINT(rev.size()), put ? 1u : 0u};
            VARIANT result;
            VariantInit(&result);
            EXCEPINFO excep{};
            UINT argErr = 0;
            const HRESULT hr = object->Invoke(acc.dispid, IID_NULL, 0, kind, &params, &result, &excep, &argErr);
            // The strings in excep belong to the caller after Invoke. SysFreeString accepts null,
            // so the zeroed structure needs no check.
            SysFreeString(excep.bstrSource);
            SysFreeString(excep.bstrDescription);
            SysFreeString(excep.bstrHelpFile);
            VariantClear(&result);
            if (count > passed) {
                EXPECT_EQ(hr, DISP_E_BADPARAMCOUNT) << where;
            } else {
                EXPECT_FALSE(IsDispatchError(hr)) << where << " with " << count << " arguments: 0x" << std::hex << hr;
                // An unimplemented method may answer directly or have its code wrapped in an
                // exception record, so both forms count.
                const bool notImpl = hr == E_NOTIMPL || (hr == DISP_E_EXCEPTION && excep.scode == E_NOTIMPL);
                // The comparison works both ways: an implemented member answering E_NOTIMPL fails,
                // and so does the exempt one if it stops doing so.
                EXPECT_EQ(notImpl, LeftUnimplemented(acc.itf, acc.name)) << where << ": 0x" << std::hex << hr;
            }
        }
    }
}

TEST(KivraTypeLibrary, UnassignedIdsAreNotMembers) {
    Objects objects;
    IDispatch* ctrl = objects.byInterface.at("IImageCtrl");
    // Gaps in the control's numbering. Method and property-get are asked for together, so neither
    // kind may match these ids.
    for (DISPID id : {17, 52, 53, 58}) {
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        EXPECT_EQ(
            ctrl->Invoke(id, IID_NULL, 0, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &none, nullptr, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND)
            << id;
    }
    LPOLESTR name = const_cast<LPOLESTR>(u"NoSuchMember");
    DISPID id = 0;
    EXPECT_EQ(ctrl->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), DISP_E_UNKNOWNNAME);
}
