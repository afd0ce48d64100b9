// A part (mixin) of a finished overlay object, found as dynamic_cast finds it.
// The parts are virtual bases, so the cast walks the whole class graph and
// compares type names: some thousand instructions, paid for every object made.
// In a finished object the part lies at the same offset for every object of
// the same most-derived class, so that offset is worked out once per class.
// Only for objects whose constructors have finished (a cast made during
// construction answers for the part built so far).
#pragma once

#include <cstdint>
#include <typeinfo>
#include <unordered_map>

template <class Part, class Object>
Part* FinishedPart(Object* object) {
    if (!object) return nullptr;
    // Per thread: no lock; a class seen on another thread is worked out again.
    // Keyed by the type record's address, not its name (hashing the name cost
    // as much as the rest): a class with two records is worked out twice, and
    // two classes never share one.
    thread_local std::unordered_map<const std::type_info*, std::intptr_t> offsets;
    constexpr std::intptr_t kNone = INTPTR_MIN;
    const std::type_info* type = &typeid(*object);
    auto it = offsets.find(type);
    if (it == offsets.end()) {
        Part* part = dynamic_cast<Part*>(object);
        const std::intptr_t offset =
            part ? reinterpret_cast<std::intptr_t>(part) - reinterpret_cast<std::intptr_t>(object) : kNone;
        it = offsets.emplace(type, offset).first;
    }
    if (it->second == kNone) return nullptr;
    return reinterpret_cast<Part*>(reinterpret_cast<std::intptr_t>(object) + it->second);
}
