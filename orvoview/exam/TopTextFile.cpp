#include "orvoview/exam/TopTextFile.h"

#include <QByteArray>
#include <QXmlStreamReader>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "platform/forms/core/Conversion.h"
#include "platform/forms/core/Strings.h"
#include "platform/win32/cdpath.h"
#include "platform/win32/winbase.h"

namespace orvoview {
namespace {

using namespace orvo::forms;

String FromQ(const QStringView s) { return String(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size())); }

// A node of the chosen layout as the reading needs it: its element children
// with their attributes, and its other children only as "not an element".
struct Node {
    bool element = false;
    String name;  // qualified name
    std::vector<std::pair<String, String>> attributes;
    std::vector<Node> children;  // of the layout itself only

    String baseName() const {
        const size_t colon = name.rfind(u':');
        return colon == String::npos ? name : name.substr(colon + 1);
    }
    std::optional<String> attribute(const String& n) const {
        for (const auto& [key, value] : attributes)
            if (key == n) return value;
        return std::nullopt;
    }
};

// A "toptext" whose parent is a "toptextmain", with its children, read as the file streams by.
// Layouts are a few kilobytes; anything near this is no layout file.
constexpr uint64_t kTopTextMaxBytes = 4u << 20;

struct Candidate {
    std::optional<Node> node;
    size_t depth = 0;  // its own level while it is open; 0 once closed
};

// The first "toptext" under a "toptextmain", in document order, whose
// "modality" equals the value, else the first whose modality is "ANY"; an
// element without "modality" matches none. Nothing for a missing file or a
// root that is no "toptextmain"; a malformed file raises. The file is read in
// one pass, keeping one flag per open element and the two layouts that may be
// chosen, so a file nested however deep is read without recursing.
std::optional<Node> Select(const String& fileName, const String& modality) {
    // A Windows-style folder of the CD index, and the name in any letter case.
    String path = fileName;
    for (char16_t& c : path)
        if (c == u'\\') c = u'/';
    const size_t slash = path.find_last_of(u'/');
    if (slash != String::npos) {
        const auto resolved =
            orvo::ResolveCdPath(ToUtf8(path.substr(0, std::max<size_t>(slash, 1))), ToUtf8(path.substr(slash + 1)));
        if (resolved) path = FromUtf8(*resolved);
    }
    errno = 0;
    const auto bytes = orvo::ReadRegularFile(ToUtf8(path), kTopTextMaxBytes);
    if (!bytes) {
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        Raise(errInvalidCall, u"LoadTopText",
              (errno == EFBIG ? u"the layout file is too large: " : u"the layout file cannot be read: ") + path);
    }
    QXmlStreamReader xml(QByteArray::fromRawData(bytes->data(), qsizetype(bytes->size())));
    xml.setNamespaceProcessing(false);
    std::vector<uint8_t> inMain;  // per open element: whether it is a "toptextmain"
    bool rootSeen = false, rootIsMain = false;
    Candidate chosen, any;
    // A node directly inside an open layout is kept as its child.
    auto keep = [&](const Node& n) {
        for (Candidate* c : {&chosen, &any})
            if (c->depth != 0 && c->depth == inMain.size()) c->node->children.push_back(n);
    };
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            Node n;
            n.element = true;
            n.name = FromQ(xml.qualifiedName());
            for (const QXmlStreamAttribute& a : xml.attributes())
                n.attributes.emplace_back(FromQ(a.qualifiedName()), FromQ(a.value()));
            if (!rootSeen) {
                rootSeen = true;
                rootIsMain = n.baseName() == u"toptextmain";
            }
            keep(n);
            const bool main = n.name == u"toptextmain";
            if (n.name == u"toptext" && !inMain.empty() && inMain.back()) {
                const auto m = n.attribute(u"modality");
                Candidate* c = !m                               ? nullptr
                               : !chosen.node && *m == modality ? &chosen
                               : !any.node && *m == u"ANY"      ? &any
                                                                : nullptr;
                if (c) {
                    c->node = std::move(n);
                    c->depth = inMain.size() + 1;
                }
            }
            inMain.push_back(main ? 1 : 0);
            break;
        }
        case QXmlStreamReader::EndElement:
            for (Candidate* c : {&chosen, &any})
                if (c->depth == inMain.size()) c->depth = 0;
            if (!inMain.empty()) inMain.pop_back();
            break;
        case QXmlStreamReader::Characters:
            // Indentation is no node, as in a parser that drops blank text.
            if (!inMain.empty() && !xml.isWhitespace()) keep(Node{});
            break;
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
        case QXmlStreamReader::EntityReference:
            if (!inMain.empty()) keep(Node{});
            break;
        default: break;
        }
    }
    if (xml.hasError())
        Raise(errInvalidCall, u"LoadTopText",
              FromQ(xml.errorString()) + u" (line " + CStr(long(xml.lineNumber())) + u")");
    if (!rootIsMain) return std::nullopt;
    return chosen.node ? std::move(chosen.node) : std::move(any.node);
}

String Required(const Node& n, const char16_t* name) {
    const auto value = n.attribute(name);
    if (!value) Raise(errInvalidCall, u"LoadTopText", String(u"missing attribute ") + name);
    return *value;
}

int32_t WholeNumber(const String& text) { return CLng(text); }  // error 13 when not a number

}  // namespace

String TopTextFileName(const String& folder) {
    String f = Trim(folder);
    if (f.empty() || (f.back() != u'\\' && f.back() != u'/'))
        f += f.find(u'/') != String::npos && f.find(u'\\') == String::npos ? u"/" : u"\\";
    return f + u"toptext.xml";
}

int32_t GetRGB(const String& text) {
    if (text.empty() || text[0] != u'#') {
        int32_t value = 0;
        if (!Trap([&] { value = CLng(text); })) {
            LogError(u"GetRGB");
            Err().Clear();
            return 0xFFFFFF;
        }
        return value;
    }
    String hex = String(u"000000") + text.substr(1, 6);
    hex = hex.substr(hex.size() - 6);
    auto pair = [&](size_t at) -> int32_t {
        int32_t v = 0;
        for (size_t i = at; i < at + 2; ++i) {
            const char16_t c = hex[i];
            const int d = c >= u'0' && c <= u'9'   ? c - u'0'
                          : c >= u'a' && c <= u'f' ? c - u'a' + 10
                          : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                                   : -1;
            if (d < 0) return 0;
            v = v * 16 + d;
        }
        return v;
    };
    return pair(0) + 256 * pair(2) + 65536 * pair(4);
}

void LoadTopText(const String& fileName, const String& sModality, TopTextLayout& layout) {
    layout.Clear();
    const bool ok = Trap([&] {
        const std::optional<Node> t = Select(fileName, sModality);
        if (!t) return;
        layout.rsFontName = t->attribute(u"fontname").value_or(String());
        if (!layout.rsFontName.empty()) {
            layout.rsFontSize = float(Val(t->attribute(u"fontsize").value_or(String())));
            layout.rsBold = CBool(Required(*t, u"fontbold"));
            layout.rsItalic = CBool(Required(*t, u"fontitalic"));
            layout.rsCharset = WholeNumber(Required(*t, u"charset"));
            const auto color = t->attribute(u"fontcolor");
            layout.rsFontColor = color ? GetRGB(*color) : 0;
            layout.rsShadowColor = WholeNumber(Required(*t, u"shadowcolor"));
            layout.ID = int32_t(GetTickCount());
        }
        for (const Node& e : t->children) {
            // A comment or text inside the layout ends it, as an element was expected.
            if (!e.element) Raise(errTypeMismatch, u"LoadTopText", u"a child of toptext is not an element");
            if (e.baseName().substr(0, 7) != u"element") continue;
            const String dcmtag = e.attribute(u"dcmtag").value_or(String());
            TopTextLine line;
            if (!dcmtag.empty()) {
                line.rsTag = u"&H" + dcmtag;
                line.rsOrvoField = false;
            } else {
                line.rsTag = e.attribute(u"orvotag").value_or(String());
                line.rsOrvoField = true;
            }
            line.rsSection = CLng(Val(e.attribute(u"section").value_or(String())));
            line.rsPosition = CLng(Val(e.attribute(u"position").value_or(String())));
            line.rsCaption = e.attribute(u"caption").value_or(String());
            layout.Lines.push_back(std::move(line));
        }
    });
    if (!ok) {
        LogError(u"LoadTopText");
        Err().Clear();
    }
}

}  // namespace orvoview
