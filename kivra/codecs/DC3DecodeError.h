// Why the last pixel decode or encode on this thread failed: decoders return a
// null handle, and this text says what went wrong ("" after a success).
#pragma once

const char* DC3GetDecodeError();
void DC3SetDecodeError(const char* reason);
void DC3ClearDecodeError();
