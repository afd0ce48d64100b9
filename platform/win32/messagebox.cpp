// Message boxes as QMessageBox. Tests and unattended runs never block: with
// ORVO_MESSAGEBOX_AUTOANSWER set, or on the offscreen platform, the answer
// is given at once (the named button when the box has it, else the default).
#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <cstdlib>
#include <vector>

#include "platform/win32/activation.h"
#include "platform/win32/qtapp.h"
#include "platform/win32/window_internal.h"

namespace orvo {
namespace {

// A box modal as the program's forms are: the other windows are disabled
// while it shows, and as it goes they take input again and the window the
// user was in is handed the activation before the box hides. (Qt's own modal
// box leaves the activation to the window manager, which gives it to the
// box's owner or to a window of its choice.)
class ModalBox : public QMessageBox {
public:
    explicit ModalBox(QWidget* parent) : QMessageBox(parent), back_(QApplication::activeWindow()) {
        // (a button closes the box without done())
        connect(this, &QMessageBox::buttonClicked, this, [this] { Leaving(); });
    }

    void Run() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != this && w->isVisible() && w->isEnabled()) {
                w->setEnabled(false);
                disabled_.emplace_back(w);
            }
        setEnabled(true);  // a child of its owner's window: disabling the owner disabled it too
        QEventLoop loop;
        connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
        show();
        if (isVisible()) loop.exec(QEventLoop::DialogExec);
        EnableOthers();
        if (back_ && back_->isEnabled()) BringToFront(back_);
    }

protected:
    void done(int result) override {
        Leaving();
        QMessageBox::done(result);
    }

private:
    void Leaving() {
        if (!isVisible()) return;
        EnableOthers();
        HandActivationBack(back_, this);
    }
    void EnableOthers() {
        for (auto& w : disabled_)
            if (w) w->setEnabled(true);
        disabled_.clear();
    }
    QPointer<QWidget> back_;
    std::vector<QPointer<QWidget>> disabled_;
};

std::vector<int> buttonsOf(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE: return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    default: return {IDOK};
    }
}

int answerFromText(const QString& text) {
    static const std::pair<const char*, int> names[] = {
        {"OK", IDOK},   {"CANCEL", IDCANCEL}, {"ABORT", IDABORT},       {"RETRY", IDRETRY},       {"IGNORE", IDIGNORE},
        {"YES", IDYES}, {"NO", IDNO},         {"TRYAGAIN", IDTRYAGAIN}, {"CONTINUE", IDCONTINUE},
    };
    QString t = text.trimmed().toUpper();
    if (t.startsWith(QLatin1String("ID"))) t = t.mid(2);
    bool number = false;
    int n = t.toInt(&number);
    if (number) return n;
    for (auto& [name, id] : names)
        if (t == QLatin1String(name)) return id;
    return 0;  // "default" or anything else
}

QString label(int id) {
    switch (id) {
    case IDOK: return QStringLiteral("OK");
    case IDCANCEL: return QStringLiteral("Cancel");
    case IDABORT: return QStringLiteral("&Abort");
    case IDRETRY: return QStringLiteral("&Retry");
    case IDIGNORE: return QStringLiteral("&Ignore");
    case IDYES: return QStringLiteral("&Yes");
    case IDNO: return QStringLiteral("&No");
    case IDTRYAGAIN: return QStringLiteral("&Try Again");
    case IDCONTINUE: return QStringLiteral("&Continue");
    }
    return QString();
}

}  // namespace

bool MessageBoxesAnswerThemselves() {
    // The platform is known only once the application exists.
    const bool widgets = EnsureWidgetsApplication();
    return std::getenv("ORVO_MESSAGEBOX_AUTOANSWER") || !widgets ||
           QGuiApplication::platformName() == QLatin1String("offscreen");
}

namespace {

int messageBox(HWND owner, const QString& text, const QString& caption, UINT type) {
    if (owner && !GetWindowObject(owner)) return 0;
    std::vector<int> buttons = buttonsOf(type);
    size_t def = std::min<size_t>((type & MB_DEFMASK) >> 8, buttons.size() - 1);
    if (MessageBoxesAnswerThemselves()) {
        const char* auto_ = std::getenv("ORVO_MESSAGEBOX_AUTOANSWER");
        int want = auto_ ? answerFromText(QString::fromLocal8Bit(auto_)) : 0;
        for (int b : buttons)
            if (b == want) return b;
        return buttons[def];
    }
    // Without an owner the box belongs to the active window and stays above it.
    QWidget* parent = owner ? WidgetFromWindow(owner) : nullptr;
    if (!parent) parent = QApplication::activeWindow();
    ModalBox box(parent);
    box.setWindowTitle(caption);
    box.setText(text);
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONASTERISK: box.setIcon(QMessageBox::Information); break;
    }
    std::vector<std::pair<QAbstractButton*, int>> map;
    for (size_t i = 0; i < buttons.size(); ++i) {
        int id = buttons[i];
        QMessageBox::ButtonRole role = id == IDCANCEL                  ? QMessageBox::RejectRole
                                       : (id == IDNO || id == IDABORT) ? QMessageBox::NoRole
                                                                       : QMessageBox::AcceptRole;
        QPushButton* b = box.addButton(label(id), role);
        map.emplace_back(b, id);
        if (i == def) box.setDefaultButton(b);
        if (id == IDCANCEL || buttons.size() == 1) box.setEscapeButton(b);
    }
    if (type & (MB_TOPMOST | MB_SYSTEMMODAL)) box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.Run();
    for (auto& [b, id] : map)
        if (box.clickedButton() == b) return id;
    // Closed without a button: Cancel when there is one, as Windows.
    for (int b : buttons)
        if (b == IDCANCEL) return IDCANCEL;
    return buttons.size() == 1 ? buttons[0] : 0;
}

}  // namespace
}  // namespace orvo

using namespace orvo;

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    return messageBox(owner, text ? QString::fromUtf16(text) : QString(),
                      caption ? QString::fromUtf16(caption) : QStringLiteral("Error"), type);
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    return messageBox(owner, QString::fromStdU16String(WideFromAnsi(text)),
                      caption ? QString::fromStdU16String(WideFromAnsi(caption)) : QStringLiteral("Error"), type);
}
