#include "orvoview/exam/TopTextFile.h"

#include <QFile>
#include <QXmlStreamReader>

#include <memory>
#include <optional>

#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "platform/forms/core/Conversion.h"
#include "platform/forms/core/Strings.h"
#include "platform/win32/winbase.h"

namespace orvoview {
namespace {

using namespace orvo::forms;

String FromQ(const QStringView s) { return String(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size())); }

// The little of a DOM the reading needs: elements with their attributes,
// and the other nodes only as "not an element".
struct Node {
    bool element = false;
    String name;  // qualified name
    std::vector<std::pair<String, String>> attributes;
    std::vector<std::unique_ptr<Node>> children;
    Node* parent = nullptr;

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

// The root element; null for a missing file. A malformed file raises.
std::unique_ptr<Node> Parse(const String& fileName) {
    QString path = QString::fromUtf16(fileName.data(), qsizetype(fileName.size()));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A Windows-style folder of the CD index.
        file.setFileName(path.replace(u'\\', u'/'));
        if (!file.open(QIODevice::ReadOnly)) return nullptr;
    }
    QXmlStreamReader xml(&file);
    xml.setNamespaceProcessing(false);
    std::unique_ptr<Node> root;
    Node* current = nullptr;
    auto add = [&](bool element) -> Node* {
        auto node = std::make_unique<Node>();
        node->element = element;
        node->parent = current;
        Node* raw = node.get();
        if (current) current->children.push_back(std::move(node));
        else if (element && !root) root = std::move(node);
        return raw;
    };
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            Node* n = add(true);
            n->name = FromQ(xml.qualifiedName());
            for (const QXmlStreamAttribute& a : xml.attributes())
                n->attributes.emplace_back(FromQ(a.qualifiedName()), FromQ(a.value()));
            current = n;
            break;
        }
        case QXmlStreamReader::EndElement: current = current ? current->parent : nullptr; break;
        case QXmlStreamReader::Characters:
            // Indentation is no node, as in a parser that drops blank text.
            if (current && !xml.isWhitespace()) add(false);
            break;
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
        case QXmlStreamReader::EntityReference:
            if (current) add(false);
            break;
        default: break;
        }
    }
    if (xml.hasError())
        Raise(errInvalidCall, u"LoadTopText",
              FromQ(xml.errorString()) + u" (line " + CStr(long(xml.lineNumber())) + u")");
    return root;
}

// The first "toptext" under a "toptextmain", in document order, whose
// "modality" equals the value; an element without "modality" matches none.
const Node* Select(const Node& node, const String& modality) {
    if (node.element && node.name == u"toptext" && node.parent && node.parent->name == u"toptextmain") {
        const auto m = node.attribute(u"modality");
        if (m && *m == modality) return &node;
    }
    for (const auto& child : node.children)
        if (const Node* found = Select(*child, modality)) return found;
    return nullptr;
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
        const std::unique_ptr<Node> root = Parse(fileName);
        if (!root || root->baseName() != u"toptextmain") return;
        const Node* t = Select(*root, sModality);
        if (!t) t = Select(*root, u"ANY");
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
        for (const auto& child : t->children) {
            // A comment or text inside the layout ends it, as an element was expected.
            if (!child->element) Raise(errTypeMismatch, u"LoadTopText", u"a child of toptext is not an element");
            if (child->baseName().substr(0, 7) != u"element") continue;
            const Node& e = *child;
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
