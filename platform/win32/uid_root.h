// The organisation's DICOM UID root, which Kivra's writer and the program's
// export both put in front of the UIDs they make: one setting, read one way.
#pragma once

#include <string>
#include <string_view>

namespace orvo {

// A UUID-derived root (ITU-T X.667) until the deployment sets its own.
inline constexpr char kBuiltInUidRoot[] = "2.25.196383488190548743150547328213431437953";

// Numeric components, and room for ".9.17.3.0.63.75" inside a 64-character UID.
bool IsUsableUidRoot(std::string_view root);

// The setting "UidRoot" (REG_SZ under Software\PELK\Kivra, the user's first,
// then the machine's) when it is a usable root; empty when none is set or the
// one set is not usable.
std::string UidRootFromSettings();

}  // namespace orvo
