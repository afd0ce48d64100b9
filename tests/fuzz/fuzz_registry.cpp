// Registry hives: any text parsed as a hive; what parses is written out and
// read back, and must come out the same.
#include <cstdlib>
#include <string>
#include "platform/win32/registry_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    orvo::reg::Key root;
    const std::string error = orvo::reg::ParseHive(text, "HKEY_CURRENT_USER", root);
    if (!error.empty()) return 0;
    const std::string once = orvo::reg::SerializeHive(root, "HKEY_CURRENT_USER");
    orvo::reg::Key again;
    if (!orvo::reg::ParseHive(once, "HKEY_CURRENT_USER", again).empty()) std::abort();
    if (orvo::reg::SerializeHive(again, "HKEY_CURRENT_USER") != once) std::abort();
    return 0;
}
