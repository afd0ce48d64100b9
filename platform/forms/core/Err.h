// Run-time errors of the forms runtime: a thrown RuntimeError carries the
// number, description and source that the `Err` object shows to a handler.
#pragma once

#include <exception>
#include <functional>
#include <string>

namespace orvo::forms {

using String = std::u16string;

// Error numbers the program tests for.
enum ErrorNumber : long {
    errInvalidCall = 5,  // invalid procedure call or argument (also: missing key)
    errOverflow = 6,
    errSubscript = 9,  // subscript out of range
    errDivisionByZero = 11,
    errTypeMismatch = 13,
    errBadFileName = 52,
    errFileNotFound = 53,
    errInputPastEnd = 62,
    errPathNotFound = 76,
    errObjectNotSet = 91,
    errObjectRequired = 424,
    errNoSuchMember = 438,
    errDllFunction = 453,  // a DLL function that is not there
    errDuplicateKey = 457,
};

class RuntimeError : public std::exception {
public:
    RuntimeError(long number, String description, String source);
    long Number() const { return number_; }
    const String& Description() const { return description_; }
    const String& Source() const { return source_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    long number_;
    String description_;
    String source_;
    std::string what_;
};

// The runtime's own message for a number ("Subscript out of range").
String ErrorText(long number);

// Throws RuntimeError; an empty description takes the runtime's own text.
[[noreturn]] void Raise(long number, const String& source = {}, const String& description = {});

// The `Err` object: the last error a handler caught.
class ErrObject {
public:
    long Number = 0;
    String Description;
    String Source;
    void Clear();
    [[noreturn]] void Raise(long number, const String& source = {}, const String& description = {});
    void Set(const RuntimeError& error);
};

// One per thread; the GUI thread is the one that matters.
ErrObject& Err();

// "On Error" in one call: runs body; a run-time error (or a std::exception,
// as error 5) is caught into Err() and false is returned. Err() is cleared first.
bool Trap(const std::function<void()>& body);

}  // namespace orvo::forms
