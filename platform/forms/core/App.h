// The `App` object: where the program is, its version, its title, and
// whether another copy of it is already running.
#pragma once

#include "platform/forms/core/Err.h"

namespace orvo::forms {

class AppObject {
public:
    // Folder of the running executable, without a trailing separator.
    String Path() const;
    // The executable's file name without extension.
    String EXEName() const;
    String Title;
    String HelpFile;
    int Major = 0;
    int Minor = 0;
    int Revision = 0;
    // True when another process of the same user and EXEName holds the
    // instance lock; the first call takes the lock for this process's life.
    bool PrevInstance();

private:
    int lockState_ = -1;  // -1 not asked, 0 we hold it, 1 someone else does
    int lockFd_ = -1;
};

AppObject& App();

}  // namespace orvo::forms
