/*
 * Maps record type ids to creators and frames each object's body with its type and size. Reading
 * looks up the type, creates the object and lets it read its own body; writing finds the entry
 * through the object's creator. Both scan one shared list in registration order, so the first
 * match wins.
 */
#include "kivra/overlay/PHStreamRegistry.h"

#include <vector>

#include "kivra/overlay/CDrawObj.h"

namespace {

struct Entry {
    int16_t type;
    PHCreator creator;
};

// Created at the first registration; static-initialisation order safe.
std::vector<Entry>*& Entries() {
    static std::vector<Entry>* list = nullptr;
    return list;
}

}  // namespace

void PHStreamRegistry::Register(int16_t type, PHCreator creator) {
    if (!Entries()) Entries() = new std::vector<Entry>();
    Entries()->push_back(Entry{type, creator});
}

void PHStreamRegistry::Clear() {
    // Deleting null is harmless, and the null pointer lets a later Register start a new list.
    delete Entries();
    Entries() = nullptr;
}

int16_t PHStreamRegistry::TypeOf(PHCreator creator) {
    // 0 doubles as the answer for no entry, so a class registered under type 0 cannot be told from
    // a missing one.
    if (!Entries() || !creator) return 0;
    for (const Entry& e : *Entries())
        if (e.creator == creator) return e.type;
    return 0;
}

PHInStream& PHStreamRegistry::ReadObject(PHInStream& in, CDrawObj*& out) {
    // Flags left by an earlier record would make the Good test below fail; the position is kept.
    in.Clear();
    int16_t type = 0;
    int32_t size = -1;
    // A header cut short leaves out untouched.
    if (!in.ReadI16(type) || !in.ReadI32(size) || !in.Good()) return in;
    const Entry* found = nullptr;
    if (Entries())
        for (const Entry& e : *Entries())
            if (e.type == type) {
                found = &e;
                break;
            }
    if (!found) {
        out = nullptr;
        // An unknown type with size -1 gives no length to step over, so the rest of the stream is
        // passed. Any other negative size makes Skip set fail.
        if (size == -1) in.SeekEnd();
        else in.Skip(size);
        return in;
    }
    out = found->creator ? found->creator() : nullptr;
    if (!out) return in;
    // A body cannot claim more bytes than the stream still holds.
    if (size < 0 || size_t(size) > in.Remaining()) {
        delete out;
        out = nullptr;
        in.SetFailBad();
        return in;
    }
    // Consumption is measured by stream position, independent of what the reader does to
    // remaining.
    size_t bodyStart = in.Tell();
    int32_t remaining = size;
    out->Read(in, remaining);
    // Reading past the declared body is as bad as a short stream.
    if (in.Fail() || in.Bad() || in.Tell() - bodyStart > size_t(size)) {
        delete out;
        out = nullptr;
        in.SetFailBad();
    }
    return in;
}

PHOutStream& PHStreamRegistry::WriteObject(PHOutStream& out, CDrawObj* object) {
    if (!object || !Entries()) return out;
    PHCreator creator = object->GetCreator();
    if (!creator) return out;
    for (const Entry& e : *Entries())
        if (e.creator == creator) {
            out.WriteI16(e.type);
            out.WriteI32(object->GetStreamSize());
            object->Write(out);
            break;
        }
    return out;
}

bool RecordCountFits(int64_t count, int64_t itemSize, int64_t remaining, int64_t fixedAfter) {
    if (count < 0 || itemSize <= 0) return false;
    // Dividing the room avoids overflow in count * itemSize. With 30 bytes remaining, 4 fixed and
    // items of 8, room is 26 and 26 / 8 = 3, so 3 items fit and 4 do not.
    int64_t room = remaining - fixedAfter;
    return room >= 0 && count <= room / itemSize;
}
