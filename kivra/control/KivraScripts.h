// Registration scripts of Kivra's classes (REGISTRY resources 102, 113, 114, 115).
#pragma once

namespace kivra {

// The script text of a REGISTRY resource id, or null for an unknown id.
const char* RegistryScript(int id);

}  // namespace kivra
