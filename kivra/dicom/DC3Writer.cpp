/*
 * Saves a data set by first normalising it in place, then letting its attributes write themselves
 * to a temporary file that replaces the target only on full success. SaveDataSet guards Save
 * against exceptions; Save settles the syntax, calls BuildFileMetaInformation and walks the list.
 * The meta group length is computed after the other group 0002 elements are settled, because it
 * counts their bytes. The data set only borrows the source stream for the walk. The UID root is
 * state shared by the whole process.
 */
#include "kivra/dicom/DC3Writer.h"
#include <cstdio>
#include <memory>
#include <string>
#include <vector>
#include "kivra/dicom/DC3ListofAttributes.h"
#include "kivra/dicom/DC3OtherByteString.h"
#include "kivra/dicom/DC3Reader.h"
#include "kivra/dicom/DC3SequenceOfItems.h"
#include "kivra/dicom/DC3StringAttribute.h"
#include "kivra/dicom/DC3Tags.h"
#include "kivra/dicom/DC3UnsignedLong.h"
#include "kivra/dicom/DC3UnsignedShort.h"
#include "kivra/dicom/DC3istream.h"
#include "kivra/dicom/DC3ostream.h"
#include "kivra/dicom/ReplacingFile.h"
#include "platform/win32/winnls.h"
#include "platform/win32/uid_root.h"

namespace {
std::string g_uidRoot = orvo::kBuiltInUidRoot;
bool g_uidRootChosen = false;  // the settings are read once, or a caller chose

const char* kImplementationVersion = "kvr_3.0.63.75";
const char* kSourceAE = "AENOTSPECIFIED";

// XS values become US or SS by Pixel Representation, also inside sequence items.
void ResolveXS(DC3ListofAttributes* ds, int pixelRepresentation, int depth) {
    // The depth limit bounds the recursion on deeply nested sequences.
    if (!ds || depth > DC3_MAX_SEQUENCE_DEPTH) return;
    // Each pass replaces one XS attribute and starts over, because the replacement changes the
    // list being walked and the collected pointers. Sequences are entered only in the pass that
    // finds no XS left at this level.
    for (;;) {
        DC3USorSS* xs = nullptr;
        std::vector<DC3SequenceOfItems*> sequences;
        for (DC3Attribute* a = ds->First(); a; a = ds->NextAttribute()) {
            if (!xs) xs = dynamic_cast<DC3USorSS*>(a);
            if (auto* sq = dynamic_cast<DC3SequenceOfItems*>(a)) sequences.push_back(sq);
        }
        if (!xs) {
            for (DC3SequenceOfItems* sq : sequences)
                for (DC3Item* item = sq->FirstItem(); item; item = item->next)
                    ResolveXS(item->dataSet, pixelRepresentation, depth + 1);
            return;
        }
        ds->AdoptReplacing(std::unique_ptr<DC3Attribute>(xs->ResolveXS(pixelRepresentation)));
    }
}

// Bytes the value takes when written.
uint32_t WrittenLength(DC3Attribute* a) {
    // String attributes compute their own length; other values are rounded up to an even count, so
    // 5 bytes count as 6 and 6 stay 6.
    if (auto* s = dynamic_cast<DC3StringAttribute*>(a)) return s->ComputeLength();
    const uint32_t l = a->GetLength();
    return l == DC3_UNDEFINED_LENGTH ? 0 : (l + 1) & ~1u;
}

// True only when the attribute exists and has a first value with text; rewinding makes the test
// independent of earlier reads of its values.
bool HasValue(DC3ListofAttributes* ds, DC3Tag tag) {
    DC3Attribute* a = ds->FindAttribute(tag);
    if (!a) return false;
    a->Rewind();
    return a->HasCurrent() && a->GetText();
}
}  // namespace

// Reads the settings on the first call only, and not at all once a caller has set a usable root.
// The returned pointer refers to the shared string, so a later change of root can invalidate it.
const char* DC3GetOrganisationUidRoot() {
    if (!g_uidRootChosen) {
        g_uidRootChosen = true;
        const std::string fromSettings = orvo::UidRootFromSettings();
        if (!fromSettings.empty()) g_uidRoot = fromSettings;
    }
    return g_uidRoot.c_str();
}

// A null or unusable root leaves both the current root and the pending settings lookup as they
// were.
void DC3SetOrganisationUidRoot(const char* root) {
    if (root && orvo::IsUsableUidRoot(root)) {
        g_uidRoot = root;
        g_uidRootChosen = true;
    }
}

void BuildFileMetaInformation(DC3ListofAttributes* ds, const char* uid, int withMeta) {
    if (!ds) return;
    int32_t pixelRepresentation = 0;
    // Without a Pixel Representation of 0 or 1 the XS attributes stay unresolved, and their Write
    // puts nothing in the file.
    if (ds->GetIntValue(dc3tag::PixelRepresentation.Value(), &pixelRepresentation) == 0 &&
        (pixelRepresentation == 0 || pixelRepresentation == 1))
        ResolveXS(ds, pixelRepresentation, 0);

    if (withMeta) {
        // An existing Transfer Syntax UID wins over uid, which is why Save removes the old one
        // before calling.
        if (!ds->FindAttribute(dc3tag::TransferSyntaxUID.Value()) && uid)
            ds->Adopt(std::make_unique<DC3UniqueIdentifier>(dc3tag::TransferSyntaxUID.Value(), uid));
        const uint8_t version[2] = {0x00, 0x01};
        // The version is replaced even when present, unlike the class, version name and source
        // title below, which are kept.
        ds->AdoptReplacing(
            std::make_unique<DC3OtherByteString>(dc3tag::FileMetaInformationVersion.Value(), 2, version));
        if (!ds->FindAttribute(dc3tag::MediaStorageSOPClassUID.Value()) && HasValue(ds, dc3tag::SOPClassUID.Value()))
            ds->Adopt(std::make_unique<DC3UniqueIdentifier>(dc3tag::MediaStorageSOPClassUID.Value(),
                                                            ds->GetText(dc3tag::SOPClassUID.Value(), "")));
        // Dropped unconditionally so that the meta group cannot keep an instance UID that differs
        // from the data set's own.
        ds->RemoveAttribute(dc3tag::MediaStorageSOPInstanceUID.Value());
        if (HasValue(ds, dc3tag::SOPInstanceUID.Value()))
            ds->Adopt(std::make_unique<DC3UniqueIdentifier>(dc3tag::MediaStorageSOPInstanceUID.Value(),
                                                            ds->GetText(dc3tag::SOPInstanceUID.Value(), "")));
        if (!ds->FindAttribute(dc3tag::ImplementationClassUID.Value())) {
            const std::string cls = g_uidRoot + ".9.17.3.0.63.75";
            ds->Adopt(std::make_unique<DC3UniqueIdentifier>(dc3tag::ImplementationClassUID.Value(), cls.c_str()));
        }
        if (!ds->FindAttribute(dc3tag::ImplementationVersionName.Value()))
            ds->Adopt(
                std::make_unique<DC3ShortString>(dc3tag::ImplementationVersionName.Value(), kImplementationVersion));
        if (!ds->FindAttribute(dc3tag::SourceApplicationEntityTitle.Value()))
            ds->Adopt(std::make_unique<DC3ApplicationEntity>(dc3tag::SourceApplicationEntityTitle.Value(), kSourceAE));
    } else {
        ds->RemoveMetaGroup();
    }

    ds->RemoveGroupLengths();
    // The old length must go before the walk, or it would be counted in its own value.
    ds->RemoveAttribute(dc3tag::FileMetaInformationGroupLength.Value());
    std::vector<DC3Tag> drop;
    uint32_t metaLength = 0;
    const DC3TransferSyntax* explicitLE = LookupTransferSyntax("1.2.840.10008.1.2.1");
    // Relies on ascending tag order: the walk ends at the first group above 0002. Lengths are
    // taken for Explicit VR Little Endian, the syntax of the meta group whatever the data set
    // uses. The version element, for example, adds 14: a 12-byte OB header and 2 bytes of value.
    for (DC3Attribute* a = ds->First(); a; a = ds->NextAttribute()) {
        const uint16_t g = a->GetTag().group;
        if (g == 0x0000 || g == 0x0001) drop.push_back(a->GetTag());
        else if (g == 0x0002) metaLength += WrittenLength(a) + HeaderLength(explicitLE, a);
        else break;
    }
    // Removed after the walk, so that the list does not change under its own cursor.
    for (DC3Tag t : drop) ds->RemoveAttribute(t);
    if (metaLength)
        ds->Adopt(std::make_unique<DC3UnsignedLong>(dc3tag::FileMetaInformationGroupLength.Value(), 4, metaLength));
    ds->RemoveAttribute(dc3tag::LengthToEnd.Value());
}

namespace {
int Save(const char* fileName, const char* syntaxUid, DC3ListofAttributes* ds, const char* sourceFileName);
}

int SaveDataSet(const char* fileName, const char* syntaxUid, DC3ListofAttributes* ds, const char* sourceFileName) {
    if (!fileName || !ds) return 0;
    try {
        return Save(fileName, syntaxUid, ds, sourceFileName);
    } catch (...) {  // out of memory
        // Unwinding has already destroyed the source stream, so the data set must not keep its
        // pointer.
        ds->AttachStream(nullptr);
        return 0;
    }
}

namespace {
int Save(const char* fileName, const char* syntaxUid, DC3ListofAttributes* ds, const char* sourceFileName) {
    // The caller's syntax comes first, then the data set's own, then Implicit VR Little Endian.
    // The text is copied because the attribute it may come from is removed below.
    std::string uid = syntaxUid ? syntaxUid : ds->GetText(dc3tag::TransferSyntaxUID.Value(), "1.2.840.10008.1.2");
    const DC3TransferSyntax* known = LookupTransferSyntax(uid.c_str());
    // Refused before the data set is changed.
    if (!known) return 0;  // no defined encoding for it
    // The data set is written uncompressed: a deflated syntax is stored as its plain form.
    if (known->codec == DC3CodecDeflate) uid = "1.2.840.10008.1.2.1";
    ds->RemoveAttribute(dc3tag::TransferSyntaxUID.Value());
    BuildFileMetaInformation(ds, uid.c_str(), 1);

    // Written beside the target and renamed at the end: the target may be the
    // source of the large values, and a failed save leaves the old file as it was.
    ReplacingFile target(fileName);
    DC3ofstream out;
    if (target.TemporaryName().empty() || !out.Open(target.TemporaryName().c_str(), uid.c_str())) return 0;
    std::unique_ptr<DC3ifstream> source(sourceFileName ? OpenDataSetStream(sourceFileName) : nullptr);
    // A source that cannot be opened does not end the save here; completeness is then up to what
    // each attribute's Write reports.
    if (source && source->Good()) ds->AttachStream(source.get());

    int complete = 1;
    for (DC3Attribute* a = ds->First(); a; a = ds->NextAttribute()) {
        // An incomplete element fails the save but the walk goes on; only a failed output stream
        // stops it.
        if (!a->Write(out)) complete = 0;
        if (!out.Good()) break;
    }
    // Closed before Good is asked, so that an error in the final flush still counts.
    out.Close();
    // Detached before the source is destroyed.
    ds->AttachStream(nullptr);
    source.reset();
    // Commit runs only if every element was complete and the stream is good; otherwise the
    // temporary file is removed by the destructor of target.
    return complete && out.Good() && target.Commit() ? 1 : 0;
}
}  // namespace
