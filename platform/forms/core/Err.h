// Run-time errors of the forms runtime: a thrown RuntimeError carries the
// number, description and source that the `Err` object shows to a handler.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

namespace orvo::forms {

using String = std::u16string;

// Error numbers raised or tested for; the one place they are named.
enum ErrorNumber : long {
    errInvalidCall = 5,  // invalid procedure call or argument (also: missing key)
    errOverflow = 6,
    errOutOfMemory = 7,
    errSubscript = 9,  // subscript out of range
    errDivisionByZero = 11,
    errTypeMismatch = 13,
    errBadFileName = 52,
    errFileNotFound = 53,
    errDiskFull = 61,
    errInputPastEnd = 62,
    errPathFileAccess = 75,  // path/file access error
    errPathNotFound = 76,
    errObjectNotSet = 91,  // object variable or With block variable not set
    errNoControlArrayElement = 340,
    errObjectAlreadyLoaded = 360,
    errUnloadDesignControl = 362,  // controls made at design time cannot be unloaded
    errObjectUnloaded = 364,
    errNoMdiForm = 366,  // no MDI form to load an MDI child into
    errInvalidPropertyValue = 380,
    errInvalidPropertyIndex = 381,  // invalid property array index
    errSetNotAtRunTime = 382,       // the property can't be set at run time
    errPropertyReadOnly = 383,
    errFormShownCantShowModal = 400,  // form already displayed; can't show modally
    errObjectRequired = 424,
    errCantCreateObject = 429,  // ActiveX component can't create object
    errNoSuchMember = 438,
    errDllFunction = 453,  // a DLL function that is not there
    errDuplicateKey = 457,
    errInvalidPicture = 481,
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

// A callable borrowed for the length of one call: a lambda passed to Trap
// is neither copied nor allocated (a std::function would be, for any lambda
// capturing more than two references).
class Body {
public:
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Body>>>
    Body(F&& f) noexcept  // NOLINT: converts from any callable, as std::function does
        : object_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
          call_([](void* o) { (*static_cast<std::remove_reference_t<F>*>(o))(); }) {}
    void operator()() const { call_(object_); }

private:
    void* object_;
    void (*call_)(void*);
};

// "On Error" in one call: runs body; a run-time error (or a std::exception,
// as error 5) is caught into Err() and false is returned. Err() is cleared first.
bool Trap(Body body);

}  // namespace orvo::forms
