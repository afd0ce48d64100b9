/*
 * Folds a key's case, so that keys differing only in case match in Collection's map.
 */
#include "platform/forms/core/Collection.h"

#include "platform/win32/casefold.h"

namespace orvo::forms {

String CollectionKey(const String& key) { return orvo::FoldCase(key); }

}  // namespace orvo::forms
