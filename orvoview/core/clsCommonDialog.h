// The common dialogs from a set of properties: save and open (the album's
// image export uses save), colour and font, on Qt's dialogs. The file
// name rules (extension of the chosen filter, the title) are pure functions.
#pragma once

#include <cstdint>

#include "platform/forms/Font.h"
#include "platform/forms/core/Err.h"

namespace orvoview {

using orvo::forms::String;

// The extension (lower case, with its ".") the chosen name gets: its own when
// it matches the extension of any pattern of filter ("desc|*.bmp|desc|*.jpg"),
// else the extension of the selected (1-based) filter's pattern.
String FilterExtension(const String& chosenName, const String& filter, long selectedFilter);
// The save dialog's rule: a name not ending in ext loses a final "." and gets ext.
String WithSaveExtension(const String& chosenName, const String& extension);
// The text after the last "\" or "/" (after the first NUL for a multiple selection).
String FileTitleOf(const String& fileName);

class clsCommonDialog {
public:
    String FileName;  // in: the proposal; out: the chosen path
    String FileTitle;
    String Filter;
    long FilterIndex = 0;
    String DefaultExt;
    String InitDir;
    String DialogTitle;
    long flags = 0;
    long MaxFileSize = 0;  // characters; 0 or less means 255
    long hwndOwner = -1;
    int32_t Color = 0;
    orvo::forms::StdFont Font;
    long Min = 0, Max = 0;
    long ExtendedError() const { return 0; }

    // Writing a name that begins with "*." also sets DefaultExt.
    void SetFileName(const String& name);

    // True when the user confirmed; a cancel leaves every property as it was.
    // A proposed FileName or FileTitle too long for the buffer is an error
    // (logged): False without a dialog.
    bool ShowSave();
    bool ShowOpen();
    bool ShowColor();
    bool ShowFont();
    // No printer dialog in this system: logged, False.
    bool ShowPrinter();

    // After a dialog confirmed with chosen and the filter left selected (1-based):
    // the properties as the dialog sets them.
    void Accept(const String& chosen, long selectedFilter, bool save);
    // Whether the proposals fit the buffer (n - 1 characters).
    bool FitsBuffer() const;

private:
    bool ShowFileDialog(bool save);
};

}  // namespace orvoview
