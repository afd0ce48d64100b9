#!/usr/bin/env python3
"""Generates a type library's dispatch tables from its description.

The description is either the checked-in JSON form (kivra/control/KIVRALib.json,
what --dump prints) or the section of a markdown document headed
"# ...Type library NAME": a library line (LIBID, version, locale, help string),
a table of types, one member table per interface (dispid | member | kind |
arguments | meaning), an event table (dispid | event | arguments), enumeration
bullets and a module of string constants.

    gen-typelib.py kivra/control/KIVRALib.json --library KIVRALib \
        --out GEN/kivra/control/KIVRALib --include kivra/control/KIVRALib.h \
        --constants GEN/kivra/KIVRALibConstants.h --constants-include kivra/KIVRALibConstants.h \
        --events GEN/kivra/KIVRALibEvents.h \
        --guards GEN/kivra/control/KIVRALibGuards.h --expect GEN/KIVRALib.expect \
        --interfaces GEN/kivra/KIVRALibInterfaces.h

writes OUT.h and OUT.cpp (tables in the COM runtime's format); with
--constants, a header of the enumerations and string constants that needs no
COM (the overlay layer and the program use it, OUT.h includes it); with --events, a header of
the event interfaces' dispatch ids alone (the control fires by them, the
program's sinks switch on them); with --guards, a class template per dual
interface whose members run the implementation's inside orvo::com::Guard (the
class factories create those); with --interfaces, a header of the library's
own vtable interfaces outside the type library (the JSON form's
"custom_interfaces": the library implements them, a host queries for them);
with --expect, a plain-text list of every member, one per line, that the tests
check the built tables against. The build runs it; nothing it writes is checked in.
"""

import argparse
import json
import re
import sys

SCALAR_TYPES = {
    "I2", "I4", "INT", "R4", "R8", "BOOL", "BSTR", "VARIANT", "OLE_COLOR",
    "IFontDisp", "IPicture", "UI1",
}


def fail(msg):
    sys.exit("gen-typelib: " + msg)


def split_top(text, sep=","):
    """Splits at sep outside brackets and parentheses."""
    parts, depth, cur = [], 0, ""
    for ch in text:
        if ch in "[(":
            depth += 1
        elif ch in "])":
            depth -= 1
        if ch == sep and depth == 0:
            parts.append(cur.strip())
            cur = ""
        else:
            cur += ch
    if cur.strip():
        parts.append(cur.strip())
    return parts


def parse_type(text, enums):
    """'SAFEARRAY(I4)*' -> {base, array, ptr}; base may be an enum name."""
    m = re.fullmatch(r"(SAFEARRAY\((\w+)\)|\w+)(\**)", text)
    if not m:
        fail("cannot read type %r" % text)
    if m.group(2):
        base, array = m.group(2), True
    else:
        base, array = m.group(1), False
    if base not in SCALAR_TYPES and base not in enums:
        fail("unknown type %r" % text)
    return {"base": base, "array": array, "ptr": len(m.group(3)),
            "enum": base in enums}


def parse_default(text):
    t = text.strip()
    if t == "True":
        return {"kind": "bool", "value": -1}
    if t == "False":
        return {"kind": "bool", "value": 0}
    if t == "a null string":
        return {"kind": "nullstr"}
    if re.fullmatch(r"-?\d+", t):
        return {"kind": "int", "value": int(t)}
    if re.fullmatch(r"-?\d+\.\d+", t):
        return {"kind": "real", "value": float(t)}
    fail("cannot read default %r" % text)


def parse_arg(text, enums):
    m = re.fullmatch(r"(\w+) (\S+)(?: \[([^\]]*)\])?", text)
    if not m:
        fail("cannot read argument %r" % text)
    arg = {"name": m.group(1), "type": parse_type(m.group(2), enums),
           "in": True, "out": False, "retval": False, "optional": False,
           "default": None}
    marks = [s.strip() for s in m.group(3).split(",")] if m.group(3) else []
    explicit_in = False
    for mark in marks:
        if mark == "out":
            arg["out"] = True
        elif mark == "in":
            explicit_in = True
        elif mark == "retval":
            arg["retval"] = True
        elif mark == "optional":
            arg["optional"] = True
        elif mark.startswith("default "):
            arg["default"] = parse_default(mark[len("default "):])
        else:
            fail("unknown argument mark %r in %r" % (mark, text))
    if arg["out"] and not explicit_in:
        arg["in"] = False
    if arg["default"] is not None and not arg["optional"]:
        fail("default without optional in %r" % text)
    return arg


def parse_dispid(text):
    m = re.match(r"(-?\d+)", text.strip())
    if not m:
        fail("cannot read dispid %r" % text)
    return int(m.group(1))


def strip_ticks(text):
    return text.strip().strip("`")


def cells(line):
    return [c.strip() for c in line.strip().strip("|").split("|")]


def tables_after(lines, start):
    """(header cells, rows of cells) of the first table at or after line start."""
    i = start
    while i < len(lines) and not lines[i].startswith("|"):
        i += 1
    header = cells(lines[i])
    i += 2  # the separator row
    rows = []
    while i < len(lines) and lines[i].startswith("|"):
        rows.append(cells(lines[i]))
        i += 1
    return header, rows


def parse_member_row(row, enums):
    dispid, name, kinds, argtext, meaning = row
    member = {"dispid": parse_dispid(dispid), "name": strip_ticks(name),
              "kinds": [k.strip() for k in kinds.split(",")],
              "help": meaning.strip(), "index": [], "value": None, "args": []}
    for k in member["kinds"]:
        if k not in ("get", "put", "putref", "method"):
            fail("unknown kind %r of %s" % (k, member["name"]))
    if "method" in member["kinds"]:
        if argtext.strip() != "none":
            member["args"] = [parse_arg(a, enums) for a in split_top(argtext)]
    else:
        index, _, value = argtext.rpartition(";")
        if index.strip():
            member["index"] = [parse_arg(a, enums) for a in split_top(index)]
        m = re.fullmatch(r"value (\S+)", value.strip())
        if not m:
            fail("cannot read property value of %s: %r" % (member["name"], argtext))
        member["value"] = parse_type(m.group(1), enums)
    return member


def parse_event_row(row, enums):
    dispid, name, argtext = row
    event = {"dispid": parse_dispid(dispid), "name": strip_ticks(name),
             "kinds": ["method"], "help": "", "index": [], "value": None,
             "args": []}
    if argtext.strip() != "none":
        event["args"] = [parse_arg(a, enums) for a in split_top(argtext)]
    return event


def parse(path, library):
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    start = None
    for i, line in enumerate(lines):
        if re.match(r"# .*Type library %s\s*$" % re.escape(library), line):
            start = i
            break
    if start is None:
        fail("no section for type library %s in %s" % (library, path))
    end = len(lines)
    for i in range(start + 1, len(lines)):
        if lines[i].startswith("# "):
            end = i
            break
    lines = lines[start:end]
    text = "\n".join(lines)

    lib = {"name": library}
    m = re.search(r"LIBID (\{[0-9A-F-]+\}), version (\d+)\.(\d+), locale (0x[0-9a-fA-F]+), "
                  r"help string \"([^\"]*)\"", text)
    if not m:
        fail("no library line")
    lib.update(libid=m.group(1), major=int(m.group(2)), minor=int(m.group(3)),
               lcid=int(m.group(4), 16), help=m.group(5))

    # Enumerations first: member types refer to them.
    enums = []
    for line in lines:
        m = re.match(r"- `(\w+)`: (.*)\.$", line)
        if m and re.match(r"`\w+` -?\d+", m.group(2)):
            values = [(n, int(v)) for n, v in re.findall(r"`(\w+)` (-?\d+)", m.group(2))]
            enums.append({"name": m.group(1), "values": values})
    enum_names = {e["name"] for e in enums}

    types = []
    for i, line in enumerate(lines):
        if line.startswith("| type | kind | GUID |"):
            _, rows = tables_after(lines, i)
            for r in rows:
                name, kind, guid, helpstr = r
                t = {"name": strip_ticks(name), "kind": kind, "guid": guid,
                     "help": helpstr.strip().strip('"')}
                if kind.startswith("creatable class"):
                    t["class"] = True
                    t["default"] = re.search(r"`(\w+)` default(?! source)", kind).group(1)
                    src = re.search(r"`(\w+)` default source", kind)
                    t["source"] = src.group(1) if src else None
                else:
                    t["class"] = False
                    t["dispinterface"] = kind.startswith("dispatch interface")
                types.append(t)
            break
    types_by_name = {t["name"]: t for t in types}

    interfaces = []
    for i, line in enumerate(lines):
        m = re.match(r"`(\w+)` \(.*\):$", line)
        if not m or m.group(1) not in types_by_name:
            continue
        name = m.group(1)
        header, rows = tables_after(lines, i)
        if header[:2] == ["dispid", "member"]:
            members = [parse_member_row(r, enum_names) for r in rows]
        elif header[:2] == ["dispid", "event"]:
            members = [parse_event_row(r, enum_names) for r in rows]
        else:
            fail("unknown table header %r" % header)
        interfaces.append({"name": name, "guid": types_by_name[name]["guid"],
                           "help": types_by_name[name]["help"],
                           "events": header[1] == "event", "members": members})
        m2 = re.search(r"\((\d+) (?:members|events)(?:, (\d+) accessors)?", line)
        if m2:
            count = int(m2.group(1))
            if count != len(members):
                fail("%s: %d rows, the heading says %d" % (name, len(members), count))
            if m2.group(2):
                acc = sum(len(mb["kinds"]) for mb in members)
                if acc != int(m2.group(2)):
                    fail("%s: %d accessors, the heading says %s" % (name, acc, m2.group(2)))
    # Interfaces without a table (an event interface with no members).
    listed = {x["name"] for x in interfaces}
    for t in types:
        if not t["class"] and t["name"] not in listed:
            interfaces.append({"name": t["name"], "guid": t["guid"], "help": t["help"],
                               "events": t.get("dispinterface", False), "members": []})

    module = None
    m = re.search(r"Module `(\w+)` \([^)]*\): (.*?)\. The resources", text)
    if m:
        consts = re.findall(r"`(\w+)` = \"([^\"]*)\"", m.group(2))
        module = {"name": m.group(1), "constants": consts}

    for itf in interfaces:
        seen = {}
        for mb in itf["members"]:
            if mb["dispid"] in seen:
                fail("%s: dispid %d twice" % (itf["name"], mb["dispid"]))
            seen[mb["dispid"]] = mb["name"]

    return {"library": lib, "types": types, "interfaces": interfaces,
            "enums": enums, "module": module}


# ---- Output in the COM runtime's dispatch-table format ----

# Automation type -> (C++ type, VARTYPE); OLE_COLOR and enums travel as VT_I4.
CXX_TYPES = {
    "I2": ("SHORT", "VT_I2"),
    "I4": ("LONG", "VT_I4"),
    "INT": ("INT", "VT_I4"),
    "R4": ("FLOAT", "VT_R4"),
    "R8": ("DOUBLE", "VT_R8"),
    "BOOL": ("VARIANT_BOOL", "VT_BOOL"),
    "BSTR": ("BSTR", "VT_BSTR"),
    "VARIANT": ("VARIANT", "VT_VARIANT"),
    "OLE_COLOR": ("OLE_COLOR", "VT_I4"),
    "IFontDisp": ("IFontDisp*", "VT_DISPATCH"),
    "IPicture": ("IPicture*", "VT_UNKNOWN"),
    "UI1": ("BYTE", "VT_UI1"),
}


def cxx_type(t):
    if t["array"]:
        base, vt = "SAFEARRAY*", "VARTYPE(VT_ARRAY | %s)" % CXX_TYPES[t["base"]][1]
        ptr = t["ptr"]
    elif t["enum"]:
        base, vt, ptr = t["base"], "VT_I4", t["ptr"]
    else:
        base, vt = CXX_TYPES[t["base"]]
        ptr = t["ptr"]
        if base.endswith("*"):  # interface pointers: one star is the interface itself
            ptr -= 1
    return base + "*" * ptr, vt, ptr > 0


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def param_expr(arg):
    _, vt, byref = cxx_type(arg["type"])
    name = c_string(arg["name"])
    if arg["retval"]:
        expr = "RetVal(%s, %s)" % (name, vt)
    elif arg["out"] and arg["in"]:
        expr = "InOut(%s, %s)" % (name, vt)
    elif arg["out"]:
        expr = "Out(%s, %s)" % (name, vt)
    elif byref:
        expr = "InRef(%s, %s)" % (name, vt)
    else:
        expr = "In(%s, %s)" % (name, vt)
    d = arg["default"]
    if d is not None:
        if d["kind"] == "bool":
            expr += ".Default(%s)" % ("true" if d["value"] else "false")
        elif d["kind"] == "int":
            expr += ".Default(%d)" % d["value"]
        elif d["kind"] == "real":
            expr += ".Default(%r)" % d["value"]
        else:
            expr += ".DefaultText(nullptr)"
    elif arg["optional"]:
        expr += ".Optional()"
    return expr


def value_arg(member, retval):
    t = dict(member["value"])
    if retval:
        t["ptr"] += 1
    return {"name": "value", "type": t, "in": not retval, "out": retval,
            "retval": retval, "optional": False, "default": None}


def accessors(member):
    """(C++ name, DISPATCH_ kind, expanded args) of each accessor, in vtable order."""
    out = []
    for kind in member["kinds"]:
        if kind == "method":
            out.append((member["name"], "DISPATCH_METHOD", member["args"]))
        elif kind == "get":
            out.append(("get_" + member["name"], "DISPATCH_PROPERTYGET",
                        member["index"] + [value_arg(member, True)]))
        elif kind == "put":
            out.append(("put_" + member["name"], "DISPATCH_PROPERTYPUT",
                        member["index"] + [value_arg(member, False)]))
        else:
            out.append(("putref_" + member["name"], "DISPATCH_PROPERTYPUTREF",
                        member["index"] + [value_arg(member, False)]))
    return out


def guid_init(text):
    h = text.strip("{}").split("-")
    d4 = h[3] + h[4]
    return "{0x%s, 0x%s, 0x%s, {%s}}" % (h[0], h[1], h[2], ", ".join(
        "0x" + d4[i:i + 2] for i in range(0, 16, 2)))


def iid_name(itf):
    return ("DIID_" if itf["events"] else "IID_") + itf["name"]


def table_name(name):
    return "k%sTable" % name


def signature(args):
    parts = []
    for a in args:
        t, _, _ = cxx_type(a["type"])
        parts.append("%s %s" % (t, a["name"]))
    return ", ".join(parts)


def banner_of(lib):
    return ("// Generated by tools/gen-typelib.py from the description of type library %s;\n"
            "// do not edit: change the description and run the generator again.\n"
            % lib["library"]["name"])


def event_ids_name(itf):
    # A leading underscore and a capital would make a reserved name.
    return itf["name"].lstrip("_") + "Id"


def write_constants(lib, path):
    h = [banner_of(lib), "// Enumerations and string constants only: no COM types.\n",
         "#pragma once\n\n#include <cstdint>\n\n"]
    for e in lib["enums"]:
        h.append("enum %s : int32_t {\n" % e["name"])
        for n, v in e["values"]:
            h.append("    %s = %d,\n" % (n, v))
        h.append("};\n")
    h.append("\n")
    if lib["module"]:
        m = lib["module"]
        h.append("namespace %s {\n" % m["name"])
        for n, v in m["constants"]:
            h.append("inline constexpr char16_t %s[] = u%s;\n" % (n, c_string(v)))
        h.append("}  // namespace %s\n" % m["name"])
    with open(path, "w") as f:
        f.write("".join(h))


def write_events(lib, path):
    # The sender fires and the sink switches on these, so neither copies a number.
    h = [banner_of(lib), "// The dispatch ids of the events, one namespace per event interface.\n",
         "#pragma once\n\n#include <cstdint>\n\n"]
    for itf in lib["interfaces"]:
        if not itf["events"] or not itf["members"]:
            continue
        h.append("// %s\n" % itf["name"])
        h.append("namespace %s {\n" % event_ids_name(itf))
        for mb in itf["members"]:
            h.append("inline constexpr int32_t %s = %d;\n" % (mb["name"], mb["dispid"]))
        h.append("}  // namespace %s\n\n" % event_ids_name(itf))
    with open(path, "w") as f:
        f.write("".join(h))


def write_interfaces(lib, path):
    # The library's own vtable interfaces: a host and the library both include
    # this one header, so neither keeps a copy of the declaration or the IID.
    h = [banner_of(lib),
         "// The library's own interfaces beside the type library's: no dispatch, reached\n"
         "// by QueryInterface.\n",
         "#pragma once\n\n#include \"platform/com/oleauto.h\"\n#include \"platform/com/unknwn.h\"\n\n"]
    for itf in lib.get("custom_interfaces", []):
        h += ["// %s\n" % line for line in itf["help"]]
        h.append("struct %s : %s {\n" % (itf["name"], itf["base"]))
        for m in itf["methods"]:
            h += ["    // %s\n" % line for line in m["help"]]
            args = ", ".join("%s %s" % (t, n) for t, n in m["args"])
            h.append("    virtual HRESULT STDMETHODCALLTYPE %s(%s) = 0;\n" % (m["name"], args))
        h.append("};\n\n")
        h.append("// %s\n" % itf["iid"])
        h.append("inline const IID IID_%s = %s;\n" % (itf["name"], guid_init(itf["iid"])))
        h.append("ORVO_INTERFACE_IID(%s, IID_%s);\n\n" % (itf["name"], itf["name"]))
    with open(path, "w") as f:
        f.write("".join(h).rstrip("\n") + "\n")


def write_guards(lib, path, include):
    h = [banner_of(lib),
         "// Guarded<Itf>Impl<C>: the class a factory creates for an implementation C of\n"
         "// a dual interface; every member calls C's inside orvo::com::Guard, so no\n"
         "// exception leaves through the vtable.\n",
         "#pragma once\n\n#include \"%s\"\n#include \"platform/com/guard.h\"\n\n" % include]
    for itf in lib["interfaces"]:
        if itf["events"] or not itf["members"]:
            continue
        h.append("template <class C>\nclass Guarded%sImpl : public C {\npublic:\n    using C::C;\n"
                 % itf["name"])
        for mb in itf["members"]:
            for cname, _, args in accessors(mb):
                names = ", ".join(a["name"] for a in args)
                h.append("    HRESULT STDMETHODCALLTYPE %s(%s) override {\n"
                         "        return orvo::com::Guard([&] { return C::%s(%s); });\n    }\n"
                         % (cname, signature(args), cname, names))
        h.append("};\n\n")
    with open(path, "w") as f:
        f.write("".join(h))


def write_tables(lib, out, include, constants_include):
    L = lib["library"]
    name = L["name"]
    banner = banner_of(lib)
    h = [banner, "#pragma once\n\n#include \"platform/com/ocidl.h\"\n"]
    if constants_include:
        h.append("#include \"%s\"\n" % constants_include)
    h.append("\n")
    h.append("// %s %d.%d, locale 0x%x: \"%s\".\n" % (name, L["major"], L["minor"], L["lcid"], L["help"]))
    h.append("extern const GUID LIBID_%s;\n" % name)
    h.append("constexpr WORD %s_MAJOR = %d;\nconstexpr WORD %s_MINOR = %d;\nconstexpr LCID %s_LCID = 0x%x;\n"
             % (name, L["major"], name, L["minor"], name, L["lcid"]))
    h.append("extern const char* const %s_HELP;\n\n" % name)
    for t in lib["types"]:
        if t["class"]:
            h.append("extern const CLSID CLSID_%s;  // \"%s\"\n" % (t["name"], t["help"]))
    for itf in lib["interfaces"]:
        h.append("extern const IID %s;\n" % iid_name(itf))
    h.append("\n")
    if not constants_include:
        for e in lib["enums"]:
            h.append("enum %s : LONG {\n" % e["name"])
            for n, v in e["values"]:
                h.append("    %s = %d,\n" % (n, v))
            h.append("};\n")
        h.append("\n")
    if lib["module"] and not constants_include:
        m = lib["module"]
        h.append("namespace %s {\n" % m["name"])
        for n, v in m["constants"]:
            h.append("inline constexpr char16_t %s[] = u%s;\n" % (n, c_string(v)))
        h.append("}  // namespace %s\n\n" % m["name"])
    for itf in lib["interfaces"]:
        if itf["events"]:
            continue
        h.append("// %s\n" % itf["help"])
        h.append("struct %s : IDispatch {\n" % itf["name"])
        for mb in itf["members"]:
            for cname, _, args in accessors(mb):
                h.append("    virtual HRESULT STDMETHODCALLTYPE %s(%s) = 0;\n" % (cname, signature(args)))
        h.append("};\nORVO_INTERFACE_IID(%s, %s);\n\n" % (itf["name"], iid_name(itf)))
    for itf in lib["interfaces"]:
        h.append("extern const orvo::com::DispTable %s;\n" % table_name(itf["name"]))
    h.append("\n// Every interface of the library, in the order of its description.\n")
    h.append("extern const orvo::com::DispTable* const k%sTables[%d];\n"
             % (name, len(lib["interfaces"])))

    c = [banner, "#include \"%s\"\n\n#include \"platform/com/dispatch_table.h\"\n\n" % (include or out + ".h")]
    c.append("const GUID LIBID_%s = %s;\n" % (name, guid_init(L["libid"])))
    c.append("const char* const %s_HELP = %s;\n" % (name, c_string(L["help"])))
    for t in lib["types"]:
        if t["class"]:
            c.append("const CLSID CLSID_%s = %s;\n" % (t["name"], guid_init(t["guid"])))
    for itf in lib["interfaces"]:
        c.append("const IID %s = %s;\n" % (iid_name(itf), guid_init(itf["guid"])))
    c.append("\nusing namespace orvo::com;\n\nnamespace {\n\n")
    for itf in lib["interfaces"]:
        if not itf["members"]:
            continue
        c.append("const DispMember k%sMembers[] = {\n" % itf["name"])
        for mb in itf["members"]:
            for cname, kind, args in accessors(mb):
                bind = "{}" if itf["events"] else "Bind<&%s::%s>" % (itf["name"], cname)
                params = ", ".join(param_expr(a) for a in args)
                helpstr = ", " + c_string(mb["help"]) if mb["help"] else ""
                c.append("    {%d, %s, %s, %s, {%s}%s},\n"
                         % (mb["dispid"], c_string(mb["name"]), kind, bind, params, helpstr))
        c.append("};\n\n")
    c.append("}  // namespace\n\n")
    for itf in lib["interfaces"]:
        members = ("k%sMembers" % itf["name"]) if itf["members"] else "{}"
        c.append("const DispTable %s{%s, &%s, %s, %s};\n"
                 % (table_name(itf["name"]), c_string(itf["name"]), iid_name(itf), members,
                    c_string(itf["help"])))
    c.append("\nconst DispTable* const k%sTables[%d] = {\n" % (name, len(lib["interfaces"])))
    for itf in lib["interfaces"]:
        c.append("    &%s,\n" % table_name(itf["name"]))
    c.append("};\n")
    with open(out + ".h", "w") as f:
        f.write("".join(h))
    with open(out + ".cpp", "w") as f:
        f.write("".join(c))


def arg_text(a):
    t = a["type"]
    ts = ("SAFEARRAY(%s)" % t["base"]) if t["array"] else t["base"]
    ts += "*" * t["ptr"]
    marks = []
    if a["out"] and a["in"]:
        marks.append("in, out")
    elif a["out"]:
        marks.append("out")
    if a["retval"]:
        marks.append("retval")
    if a["optional"]:
        marks.append("optional")
    d = a["default"]
    if d is not None:
        if d["kind"] == "bool":
            marks.append("default " + ("True" if d["value"] else "False"))
        elif d["kind"] == "nullstr":
            marks.append("default a null string")
        else:
            marks.append("default %s" % d["value"])
    return "%s %s%s" % (a["name"], ts, (" [%s]" % ", ".join(marks)) if marks else "")


def write_expect(lib, path):
    """One accessor per line, tab-separated: interface, dispid, name, kind, then
    each argument as written in the description (a property's value named value)."""
    kinds = {"DISPATCH_METHOD": "method", "DISPATCH_PROPERTYGET": "get",
             "DISPATCH_PROPERTYPUT": "put", "DISPATCH_PROPERTYPUTREF": "putref"}
    lines = ["# Generated by tools/gen-typelib.py: every accessor of type library %s.\n"
             % lib["library"]["name"],
             "# interface, dispid, member, kind, arguments in order (name, type, marks)\n"]
    for itf in lib["interfaces"]:
        for mb in itf["members"]:
            for _, kind, args in accessors(mb):
                fields = [itf["name"], str(mb["dispid"]), mb["name"], kinds[kind]]
                fields += [arg_text(a) for a in args]
                lines.append("\t".join(fields) + "\n")
    for e in lib["enums"]:
        for n, v in e["values"]:
            lines.append("enum\t%s\t%s\t%d\n" % (e["name"], n, v))
    with open(path, "w") as f:
        f.write("".join(lines))


def print_overrides(lib, itf_name, cls):
    itf = next((i for i in lib["interfaces"] if i["name"] == itf_name), None)
    if not itf:
        fail("no interface %s" % itf_name)
    decls, defs = [], []
    for mb in itf["members"]:
        for cname, _, args in accessors(mb):
            sig = signature(args)
            decls.append("    HRESULT STDMETHODCALLTYPE %s(%s) override;" % (cname, sig))
            types = ", ".join(cxx_type(a["type"])[0] for a in args)
            defs.append("HRESULT %s::%s(%s) { return E_NOTIMPL; }" % (cls, cname, types))
    print("\n".join(decls))
    print()
    print("\n".join(defs))


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("description")
    ap.add_argument("--library", required=True)
    ap.add_argument("--out", help="path of the generated .h/.cpp without extension")
    ap.add_argument("--include", help="how the generated .cpp includes OUT.h")
    ap.add_argument("--constants", help="path of the COM-free header of enumerations and constants")
    ap.add_argument("--constants-include", help="how OUT.h includes the constants header")
    ap.add_argument("--events", help="path of the header of the event dispatch ids")
    ap.add_argument("--guards", help="path of the header of guarded implementation templates")
    ap.add_argument("--interfaces", help="path of the header of the library's own vtable interfaces")
    ap.add_argument("--expect", help="path of the expectation list for the tests")
    ap.add_argument("--dump", action="store_true", help="print the parsed form as JSON")
    ap.add_argument("--overrides", nargs=2, metavar=("INTERFACE", "CLASS"),
                    help="print a class's override declarations and E_NOTIMPL definitions "
                         "for the interface (a starting point for hand-written code)")
    args = ap.parse_args()
    if args.description.endswith(".json"):
        with open(args.description, encoding="utf-8") as f:
            lib = json.load(f)
        if lib["library"]["name"] != args.library:
            fail("%s describes %s, not %s" % (args.description, lib["library"]["name"], args.library))
    else:
        lib = parse(args.description, args.library)
    if args.dump:
        json.dump(lib, sys.stdout, indent=1)
        print()
    if args.overrides:
        print_overrides(lib, *args.overrides)
    if args.out:
        write_tables(lib, args.out, args.include, args.constants_include)
    if args.constants:
        write_constants(lib, args.constants)
    if args.events:
        write_events(lib, args.events)
    if args.guards:
        write_guards(lib, args.guards, args.include or args.out + ".h")
    if args.interfaces:
        write_interfaces(lib, args.interfaces)
    if args.expect:
        write_expect(lib, args.expect)


if __name__ == "__main__":
    main()
