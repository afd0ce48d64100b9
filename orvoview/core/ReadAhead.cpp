/*
 * Passes file names to a control through IImageReadAhead, and does nothing when the control is
 * null or lacks that interface.
 */
#include "orvoview/core/ReadAhead.h"

#include "kivra/KIVRALibInterfaces.h"
#include "platform/com/oaidl.h"
#include "platform/com/bstr.h"
#include "platform/com/comptr.h"

namespace orvoview {

void ReadAheadOn(IDispatch* control, const std::vector<orvo::forms::String>& fileNames) {
    orvo::com::ComPtr<IImageReadAhead> ahead;
    if (!control || FAILED(control->QueryInterface(IID_IImageReadAhead, ahead.PutVoid())) || !ahead) return;
    std::vector<orvo::com::Bstr> names;
    std::vector<BSTR> raw;
    // raw borrows its strings from names, so names must outlive the call; the reserve keeps its
    // elements in place meanwhile.
    names.reserve(fileNames.size());
    for (const orvo::forms::String& f : fileNames) raw.push_back(names.emplace_back(f).Get());
    (void)ahead->ReadAhead(ULONG(raw.size()), raw.data());
}

}  // namespace orvoview
