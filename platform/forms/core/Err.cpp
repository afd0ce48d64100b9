/*
 * Carries run-time errors from the point of failure to the handler. Raise throws a RuntimeError,
 * Trap catches it around a body and copies it into the calling thread's Err object, and the
 * handler reads it there after Trap returns false. Raising alone leaves Err untouched, and the
 * next Trap on the thread clears it, so its fields must be read before that.
 */
#include "platform/forms/core/Err.h"

#include "platform/win32/winnls.h"

namespace orvo::forms {

RuntimeError::RuntimeError(long number, String description, String source)
    : number_(number), description_(std::move(description)), source_(std::move(source)) {
    // Built here so that what() only returns a pointer and cannot throw. It reads the members
    // because the parameters have already been moved from.
    what_ = "run-time error " + std::to_string(number_) + ": " + orvo::Utf8FromUtf16(description_);
}

// A number without a case gets the general text, so a new error needs its own case to carry its
// own message.
String ErrorText(long number) {
    switch (number) {
    case 3: return u"Return without GoSub";
    case 5: return u"Invalid procedure call or argument";
    case 6: return u"Overflow";
    case 7: return u"Out of memory";
    case 9: return u"Subscript out of range";
    case 11: return u"Division by zero";
    case 13: return u"Type mismatch";
    case 52: return u"Bad file name or number";
    case 53: return u"File not found";
    case 54: return u"Bad file mode";
    case 55: return u"File already open";
    case 57: return u"Device I/O error";
    case 61: return u"Disk full";
    case 62: return u"Input past end of file";
    case 70: return u"Permission denied";
    case 75: return u"Path/File access error";
    case 76: return u"Path not found";
    case 91: return u"Object variable or With block variable not set";
    case 340: return u"Control array element does not exist";
    case 360: return u"Object already loaded";
    case 362: return u"Can't unload controls created at design time";
    case 364: return u"Object was unloaded";
    case 380: return u"Invalid property value";
    case 400: return u"Form already displayed; can't show modally";
    case 401: return u"Can't show non-modal form when modal form is displayed";
    case 424: return u"Object required";
    case 481: return u"Invalid picture";
    case 438: return u"Object doesn't support this property or method";
    case 453: return u"Specified DLL function not found";
    case 457: return u"This key is already associated with an element of this collection";
    default: return u"Application-defined or object-defined error";
    }
}

void Raise(long number, const String& source, const String& description) {
    throw RuntimeError(number, description.empty() ? ErrorText(number) : description, source);
}

void ErrObject::Clear() {
    Number = 0;
    Description.clear();
    Source.clear();
}

void ErrObject::Raise(long number, const String& source, const String& description) {
    // The forms:: prefix is needed: a plain Raise would find this member again and recurse without
    // end.
    forms::Raise(number, source, description);
}

void ErrObject::Set(const RuntimeError& error) {
    Number = error.Number();
    Description = error.Description();
    Source = error.Source();
}

ErrObject& Err() {
    thread_local ErrObject err;
    return err;
}

bool Trap(Body body) {
    Err().Clear();
    try {
        body();
        // Err may still hold an error here if the body ran a failing Trap of its own; the return
        // value is what tells success.
        return true;
    } catch (const RuntimeError& e) {
        // This handler must come before the one for std::exception, its base class, or the number
        // and source would be lost. Other thrown types pass through.
        Err().Set(e);
    } catch (const std::exception& e) {
        Err().Set(RuntimeError(errInvalidCall, orvo::Utf16FromUtf8(e.what()), {}));
    }
    return false;
}

}  // namespace orvo::forms
