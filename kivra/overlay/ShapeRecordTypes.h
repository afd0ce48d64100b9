// The record types of the shapes register themselves at library start; in a
// static link only the classes something refers to are kept. Calling this
// once (the control does, before it reads records) keeps all of them.
#pragma once

#include <cstddef>

// The number of shape record types found registered (18).
size_t LinkShapeRecordTypes();
