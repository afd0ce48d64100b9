/*
 * Keeps one reason text per thread, in a fixed buffer that each new reason overwrites and
 * truncates if needed.
 */
#include "kivra/codecs/DC3DecodeError.h"
#include <cstring>

namespace {
thread_local char t_reason[200] = "";
}

const char* DC3GetDecodeError() { return t_reason; }

void DC3SetDecodeError(const char* reason) {
    if (!reason) reason = "";
    std::strncpy(t_reason, reason, sizeof t_reason - 1);
    t_reason[sizeof t_reason - 1] = 0;
}

void DC3ClearDecodeError() { t_reason[0] = 0; }
