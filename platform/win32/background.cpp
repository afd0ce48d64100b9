#include "platform/win32/background.h"

#include <cstdlib>
#include <cstring>

namespace orvo {

bool BackgroundThreadOn(const char* name) {
    const char* v = std::getenv(name);
    return !(v && std::strcmp(v, "0") == 0);
}

}  // namespace orvo
