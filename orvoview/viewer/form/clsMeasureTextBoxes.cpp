/*
 * Wires numeric text boxes, single or in an array, so that focus selects the text and key presses
 * pass the number filter.
 */
#include "orvoview/viewer/form/clsMeasureTextBoxes.h"

#include "orvoview/core/mdlConversions.h"

namespace orvoview::viewer {

using namespace orvo::forms;

namespace {

void SelectAll(TextBox& box) {
    box.SelStart(0);
    box.SelLength(int(box.Text().size()));
}

void Filter(const String& format, int16_t& key) {
    String unused;  // the key filter does not read the text
    bool cancel = false;
    NumericKeyFilter(unused, format, key, cancel);
}

}  // namespace

// The boxes are captured by reference and must outlive their handlers; the format is copied, so
// the caller's string may go. NumericTextBox follows the same rule.
void NumericTextBoxes(ControlArray<TextBox>& boxes, const String& format) {
    boxes.On(&TextBox::GotFocus, [&boxes](int i) { SelectAll(boxes(i)); });
    boxes.On(&TextBox::KeyPress, [format](int, int16_t& key) { Filter(format, key); });
}

void NumericTextBox(Ctl<TextBox>& box, const String& format) {
    box.On(&TextBox::GotFocus, [&box] { SelectAll(*box); });
    box.On(&TextBox::KeyPress, [format](int16_t& key) { Filter(format, key); });
}

}  // namespace orvoview::viewer
