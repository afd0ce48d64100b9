/*
 * Shows Qt's file, colour and font dialogs from the properties of clsCommonDialog and writes the
 * user's choice back into them. For files, ShowFileDialog checks the proposals with FitsBuffer,
 * sets up the QFileDialog and passes a confirmed choice to Accept. Accept cuts the text at its
 * terminator and works out the extension before it sets FileName and FileTitle, because the title
 * is taken from the finished name. After a colour or font dialog, properties change only when the
 * user confirmed.
 */
#include "orvoview/core/clsCommonDialog.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>

#include "orvoview/core/mdlDatabaseClassInterface.h"
#include "platform/forms/Screen.h"
#include "platform/forms/core/Strings.h"

namespace orvoview {
namespace forms = orvo::forms;

namespace {

// The length goes along in both conversions, so the NULs inside a multiple selection survive.
QString Q(const String& s) { return QString::fromUtf16(s.data(), qsizetype(s.size())); }
String S(const QString& s) { return String(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size())); }

// The text from the last "." on, lower case; "" when there is none or it is the wildcard ".*".
String ExtensionOf(const String& name) {
    const size_t dot = name.rfind(u'.');
    if (dot == String::npos) return {};
    const String ext = forms::LCase(name.substr(dot));
    return ext == u".*" ? String() : ext;
}

// Descriptions and patterns alternate, so the patterns stand at the odd indexes:
// "Bitmap|*.bmp|JPEG|*.jpg" gives "*.bmp" and "*.jpg".
std::vector<String> Patterns(const String& filter) {
    const std::vector<String> parts = forms::Split(filter, u"|");
    std::vector<String> patterns;
    for (size_t i = 1; i < parts.size(); i += 2) patterns.push_back(parts[i]);
    return patterns;
}

bool EndsWithNoCase(const String& text, const String& end) {
    return text.size() >= end.size() && forms::LCase(text.substr(text.size() - end.size())) == forms::LCase(end);
}

// The error is set before LogError is called and cleared after it, so none is left standing for
// the code that runs next.
void LogTrapped(const String& context, const String& why) {
    forms::Err().Number = forms::errInvalidCall;
    forms::Err().Description = why;
    LogError(context);
    forms::Err().Clear();
}

}  // namespace

// With "Bitmap|*.bmp|JPEG|*.jpg" and filter 1 selected, "a.JPG" keeps ".jpg" because the second
// pattern has it, while "scan.v2" gets ".bmp". A selected filter of 0 or less counts as the first,
// and one past the last pattern gives "".
String FilterExtension(const String& chosenName, const String& filter, long selectedFilter) {
    const std::vector<String> patterns = Patterns(filter);
    const String own = ExtensionOf(chosenName);
    if (!own.empty())
        for (const String& p : patterns)
            if (ExtensionOf(p) == own) return own;
    const size_t index = selectedFilter > 0 ? size_t(selectedFilter - 1) : 0;
    return index < patterns.size() ? ExtensionOf(patterns[index]) : String();
}

// "scan." with ".bmp" becomes "scan.bmp", not "scan..bmp"; "a.BMP" is returned as it is, since the
// comparison ignores case.
String WithSaveExtension(const String& chosenName, const String& extension) {
    if (extension.empty() || EndsWithNoCase(chosenName, extension)) return chosenName;
    String name = chosenName;
    if (!name.empty() && name.back() == u'.') name.pop_back();
    return name + extension;
}

// The NUL is looked for first: "C:/a", "x.bmp" and "y.bmp" joined by NULs give "x.bmp" and
// "y.bmp", still with the NUL between them.
String FileTitleOf(const String& fileName) {
    const size_t nul = fileName.find(u'\0');
    if (nul != String::npos) return fileName.substr(nul + 1);
    const size_t sep = fileName.find_last_of(u"\\/");
    return sep == String::npos ? fileName : fileName.substr(sep + 1);
}

// "*.jpg" sets DefaultExt to "jpg", without the dot. Assigning FileName directly skips this step.
void clsCommonDialog::SetFileName(const String& name) {
    FileName = name;
    if (name.size() >= 2 && name[0] == u'*' && name[1] == u'.') DefaultExt = name.substr(2);
}

// One place stays free for the terminator: a MaxFileSize of 260 admits 259 characters, and 0
// admits 254.
bool clsCommonDialog::FitsBuffer() const {
    const size_t n = MaxFileSize > 0 ? size_t(MaxFileSize) : 255;
    return FileName.size() < n && FileTitle.size() < n;
}

void clsCommonDialog::Accept(const String& chosen, long selectedFilter, bool save) {
    String name = chosen;
    // An open dialog's multiple selection keeps its NUL-separated names up to the double NUL.
    const size_t end = save ? name.find(u'\0') : name.find(String(u"\0\0", 2));
    if (end != String::npos) name.resize(end);
    name = forms::Trim(name);
    const String ext = FilterExtension(name, Filter, selectedFilter);
    if (save) name = WithSaveExtension(name, ext);
    FileName = name;
    FileTitle = FileTitleOf(FileName);
}

bool clsCommonDialog::ShowFileDialog(bool save) {
    if (!FitsBuffer()) {
        LogTrapped(u"clsCommonDialog.ShowFileDialog", u"Invalid procedure call or argument");
        return false;
    }
    // Owned by the active window: above it, never lost behind it.
    QFileDialog dialog(QApplication::activeWindow(), Q(DialogTitle), Q(InitDir));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    const long OFN_OVERWRITEPROMPT = 0x2, OFN_ALLOWMULTISELECT = 0x200;
    if (!save)
        dialog.setFileMode((flags & OFN_ALLOWMULTISELECT) ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    // Qt asks before overwriting unless told not to, so it is the missing flag that needs an
    // option here.
    if (save && !(flags & OFN_OVERWRITEPROMPT)) dialog.setOption(QFileDialog::DontConfirmOverwrite);
    const std::vector<String> parts = forms::Split(Filter, u"|");
    QStringList names;
    // The bound i + 1 drops a last description that has no pattern.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        // Qt reads the patterns from the description's last brackets.
        const QString description = Q(parts[i]), pattern = Q(parts[i + 1]).replace(u';', u' ');
        // "Images" with "*.bmp;*.jpg" becomes "Images (*.bmp *.jpg)". A description that already
        // ends with the same brackets is kept, or they would appear twice.
        names << (description.endsWith(u'(' + pattern + u')') ? description : description + " (" + pattern + ")");
    }
    if (!names.isEmpty()) {
        dialog.setNameFilters(names);
        dialog.selectNameFilter(names.value(int(FilterIndex > 0 ? FilterIndex - 1 : 0)));
    }
    if (!DefaultExt.empty()) dialog.setDefaultSuffix(Q(DefaultExt));
    if (!FileName.empty()) dialog.selectFile(Q(FileName));
    const bool confirmed = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    if (confirmed) {
        const QStringList files = dialog.selectedFiles();
        String chosen = S(files.front());
        if (files.size() > 1) {
            // Several names: the folder, then each name, NUL-separated, as the dialog reports them.
            chosen = S(QFileInfo(files.front()).absolutePath());
            for (const QString& f : files) chosen += u'\0' + S(QFileInfo(f).fileName());
            chosen += String(u"\0\0", 2);
        }
        // indexOf gives -1 for a filter that is not in the list, so Accept then receives 0, which
        // FilterExtension treats as the first filter.
        Accept(chosen, long(names.indexOf(dialog.selectedNameFilter())) + 1, save);
    }
    forms::DoEvents();
    return confirmed;
}

bool clsCommonDialog::ShowSave() { return ShowFileDialog(true); }
bool clsCommonDialog::ShowOpen() { return ShowFileDialog(false); }

// Color holds red in the lowest byte, then green, then blue: 0x0080FF is red 255, green 128, blue
// 0. Qt returns an invalid colour on cancel, and Color then stays unchanged.
bool clsCommonDialog::ShowColor() {
    const QColor initial(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF);
    const QColor chosen = QColorDialog::getColor(initial, nullptr, Q(DialogTitle));
    forms::DoEvents();
    if (!chosen.isValid()) return false;
    Color = int32_t(chosen.red() | chosen.green() << 8 | chosen.blue() << 16);
    return true;
}

bool clsCommonDialog::ShowFont() {
    QFont initial(Q(Font.Name));
    // Qt accepts only point sizes above 0, so an unset size opens the dialog at 8.25.
    initial.setPointSizeF(Font.Size > 0 ? Font.Size : 8.25);
    initial.setBold(Font.Bold);
    initial.setItalic(Font.Italic);
    initial.setUnderline(Font.Underline);
    initial.setStrikeOut(Font.Strikethrough);
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, initial, nullptr, Q(DialogTitle));
    forms::DoEvents();
    if (!ok) return false;
    Font.Name = S(chosen.family());
    Font.Size = float(chosen.pointSizeF());
    Font.Bold = chosen.bold();
    // The weight is reduced to two values that agree with Bold, whatever weight the chosen font
    // has.
    Font.Weight = int16_t(chosen.bold() ? 700 : 400);
    Font.Italic = chosen.italic();
    Font.Underline = chosen.underline();
    Font.Strikethrough = chosen.strikeOut();
    return true;
}

bool clsCommonDialog::ShowPrinter() {
    LogTrapped(u"clsCommonDialog.ShowPrinter", u"No printer dialog");
    return false;
}

}  // namespace orvoview
