/*
 * Shows the item list and selection kept by ListControl in a QComboBox, and adds an edit text of
 * its own. The style decides which of the two Text refers to: the chosen item or the edit field.
 * Typing and choosing come in through Qt signals, while updates from code block those signals and
 * raise their events themselves.
 */
#include "platform/forms/ComboBox.h"

#include <QComboBox>
#include <QLineEdit>

#include "platform/forms/core/Strings.h"

namespace orvo::forms {

namespace {

class Combo : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> onPopup;
    void showPopup() override {
        // Called before the list opens, so a DropDown handler can still fill it.
        if (onPopup) onPopup();
        QComboBox::showPopup();
    }
};

}  // namespace

QWidget* ComboBox::CreateWidget(QWidget* parent) {
    auto* c = new Combo(parent);
    c->setEditable(style_ != vbComboDropdownList);
    // Otherwise Enter in the edit field would add the typed text to the widget's list and put it
    // out of step with items_.
    c->setInsertPolicy(QComboBox::NoInsert);
    c->onPopup = [this] { DropDown(); };
    // activated is sent for a user's choice and not for setCurrentIndex, so showing a selection
    // does not come back here.
    QObject::connect(c, QOverload<int>::of(&QComboBox::activated), c, [this](int row) { UserSelected(row); });
    // Only an editable combo has a line edit. textEdited reports typing and not text set from
    // code, for which Text raises Change itself.
    if (c->lineEdit())
        QObject::connect(c->lineEdit(), &QLineEdit::textEdited, c, [this](const QString& t) {
            editText_ = t.toStdU16String();
            Change();
        });
    return c;
}

// A list style combo never makes the edit field it would drop at once.
bool ComboBox::ShapesWidget(const String& name) const { return UCase(name) == u"STYLE"; }

void ComboBox::Style(int style) {
    style_ = style;
    if (auto* c = static_cast<QComboBox*>(Widget())) c->setEditable(style != vbComboDropdownList);
}

void ComboBox::ShowItems() {
    auto* c = static_cast<QComboBox*>(Widget());
    if (!c) return;
    const QSignalBlocker block(c);
    c->clear();
    for (const Item& item : items_) c->addItem(QString::fromStdU16String(item.text));
}

void ComboBox::ShowSelection() {
    auto* c = static_cast<QComboBox*>(Widget());
    if (!c) return;
    const QSignalBlocker block(c);
    c->setCurrentIndex(listIndex_);
    if (listIndex_ >= 0) editText_ = items_[size_t(listIndex_)].text;
    // With no selection, setCurrentIndex(-1) has just emptied the edit field, so the kept text is
    // put back.
    if (c->isEditable()) c->setEditText(QString::fromStdU16String(editText_));
}

String ComboBox::Text() const {
    if (style_ == vbComboDropdownList) return List(listIndex_);
    auto* c = static_cast<QComboBox*>(Widget());
    // The edit field is read live once the widget exists; before that editText_ stands in for it.
    return c ? c->currentText().toStdU16String() : editText_;
}

void ComboBox::Text(const String& text) {
    if (style_ == vbComboDropdownList) {
        // Case is ignored and the first match wins: "red" chooses an item "Red".
        for (size_t i = 0; i < items_.size(); ++i)
            if (StrComp(items_[i].text, text, vbTextCompare) == 0) return ListIndex(int(i));
        Raise(errPropertyReadOnly, Name(), u"'Text' property is read-only");
    }
    // Setting the text it already has raises no Change.
    if (text == Text()) return;
    editText_ = text;
    if (auto* c = static_cast<QComboBox*>(Widget())) {
        const QSignalBlocker block(c);
        c->setEditText(QString::fromStdU16String(text));
    }
    Change();
}

void ComboBox::SetProperty(const String& name, const forms::Value& v) {
    String n = UCase(name);
    if (n == u"STYLE") Style(int(v.AsLong()));
    else if (n == u"TEXT") Text(v.AsString());
    else ListControl::SetProperty(name, v);
}

forms::Value ComboBox::GetProperty(const String& name) const {
    String n = UCase(name);
    if (n == u"STYLE") return style_;
    if (n == u"TEXT") return Text();
    return ListControl::GetProperty(name);
}

}  // namespace orvo::forms
