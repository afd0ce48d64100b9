/*
 * Writes a multi-frame DICOM file with encapsulated pixel data while the frames are still
 * arriving. Begin writes the data set up to Pixel Data with a planned frame count, the Add methods
 * append one fragment per frame, and End writes the remaining attributes, corrects the count,
 * shortens the offset table if frames are missing and commits the file. m_planned and m_written
 * link these steps: the first fixes the reserved space, the second says how much of it was used.
 */
#include "kivra/avi/CMultiframeWriter.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>

#include "kivra/codecs/DC3JpegCodec.h"
#include "kivra/dicom/DC3ListofAttributes.h"
#include "kivra/dicom/DC3PixelData.h"
#include "kivra/dicom/DC3Reader.h"
#include "kivra/dicom/DC3StringAttribute.h"
#include "kivra/dicom/DC3Tags.h"
#include "kivra/dicom/DC3TransferSyntax.h"
#include "kivra/dicom/DC3UnsignedShort.h"
#include "kivra/dicom/DC3Writer.h"
#include "kivra/dicom/ReplacingFile.h"
#include "kivra/dicom/DC3istream.h"
#include "kivra/dicom/DC3ostream.h"
#include "kivra/imagefile/SaveImageAsDicom.h"
#include "kivra/pixels/Dib.h"
#include "platform/win32/global_lock.h"
#include "platform/win32/windows.h"

// The header is copied, so the caller's need not outlive the call, and the copy is made before the
// syntax choice that reads it. A failed allocation of the output shows up in Begin as code 5.
CMultiframeWriter::CMultiframeWriter(const char* uid, DC3ListofAttributes* dataSet, const BITMAPINFO* header,
                                     int plannedFrames, float quality)
    : m_dataSet(dataSet), m_planned(plannedFrames > 0 ? plannedFrames : 0), m_quality(quality) {
    if (header) {
        const BYTE* p = reinterpret_cast<const BYTE*>(header);
        m_header.assign(p, p + DibInfoSize(header));
    }
    m_syntax.reset(ChooseOutputTransferSyntax(uid, dataSet,
                                              header ? reinterpret_cast<const BITMAPINFO*>(m_header.data()) : nullptr));
    m_out.reset(new (std::nothrow) DC3ofstream);
}

CMultiframeWriter::~CMultiframeWriter() { End(); }

// Returns 0, or 1 without a header, 2 below 8 bits per pixel, 3 without a syntax or data set, 4
// for a native syntax, which has no fragments, and 5 when the file cannot be written, memory runs
// out or a file is already open.
int CMultiframeWriter::Begin(const char* fileName, const char* sourceFileName) {
    if (m_header.empty()) return 1;
    const auto* header = reinterpret_cast<const BITMAPINFO*>(m_header.data());
    const int bits = header->bmiHeader.biBitCount;
    if (bits < 8) return 2;
    if (!m_syntax || !m_syntax->uid || !m_dataSet) return 3;
    if (m_syntax->native) return 4;
    if (!m_out || !fileName || m_open) return 5;
    try {
        DC3ListofAttributes* ds = m_dataSet;
        SetImagePixelModule(ds, m_syntax.get(), header);
        ds->RemoveAttribute(dc3tag::PixelData);
        ds->RemoveAttribute(dc3tag::IconImageSequence);
        if (m_syntax->codec == DC3CodecJpegLossy) {
            ds->ReplaceAttribute(new DC3CodeString(dc3tag::LossyImageCompression, "01"));
            MarkImageTypeDerived(ds);
            if (bits == 16) {
                // The 12-bit process holds 12 bits of each sample.
                ds->ReplaceAttribute(new DC3UnsignedShort(dc3tag::BitsStored, uint16_t(12)));
                ds->ReplaceAttribute(new DC3UnsignedShort(dc3tag::HighBit, uint16_t(11)));
            }
        }
        m_pixels = new DC3EncapsulatedFrames(dc3tag::PixelData, uint32_t(m_planned));
        const int32_t planned = m_planned;
        // The count is still a plan here; End overwrites it in place with the number of frames
        // written.
        ds->ReplaceAttribute(new DC3IntegerString(dc3tag::NumberOfFrames, 1, &planned));
        ds->Insert(m_pixels);
        ds->RemoveAttribute(dc3tag::TransferSyntaxUID);
        if (sourceFileName) {
            ds->RemoveGroupLengths();
            ds->RemovePrivate();
        }
        BuildFileMetaInformation(ds, m_syntax->uid, 1);
        if (sourceFileName) {
            m_source = OpenDataSetStream(sourceFileName);
            // Large values are read from the source file only when they are written, so the stream
            // stays attached until End.
            if (m_source && m_source->Good()) ds->AttachStream(m_source.get());
        }
        // Written beside the target and renamed over it when complete: a save
        // that fails part-way keeps the earlier file, and the source of large
        // values may be the target itself.
        m_target = std::make_unique<ReplacingFile>(fileName);
        if (m_target->TemporaryName().empty() || !m_out->Open(m_target->TemporaryName().c_str(), m_syntax->uid)) {
            m_target.reset();
            ds->AttachStream(nullptr);
            return 5;
        }
        m_fileName = orvo::FileNameFromAnsi(m_target->TemporaryName().c_str());  // reopened below for the fix-ups
        // Set before the first write, so that End still closes and discards the temporary file if
        // a write below fails.
        m_open = true;
        bool afterPixels = false;
        for (DC3Attribute* a = ds->First(); a; a = ds->NextAttribute()) {
            // The fragments have to follow Pixel Data directly, so later attributes wait in
            // m_trailing for End.
            if (afterPixels) {
                m_trailing.push_back(a);
                continue;
            }
            const int64_t position = m_out->Tell();
            const DC3Tag tag = a->GetTag();
            a->Write(*m_out);
            if (tag == dc3tag::NumberOfFrames) {
                // Remembers where the count's text lies. With an 8-byte element header at 1000 and
                // a plan of 120, the value "120 " starts at 1008 and is 4 bytes long.
                m_framesValue = position + HeaderLength(m_out->DataSetSyntax(), a);
                m_framesLength = m_out->Tell() - m_framesValue;
            } else if (a == m_pixels) {
                m_pixelPosition = position;
                // The offset table's item starts right behind the Pixel Data header;
                // CompactOffsetTable looks for it here.
                m_tablePosition = position + HeaderLength(m_out->DataSetSyntax(), a);
                afterPixels = true;
            }
            if (!m_out->Good()) break;
        }
    } catch (...) {  // out of memory
        if (m_dataSet) m_dataSet->AttachStream(nullptr);
        return 5;
    }
    return m_out->Good() ? 0 : 5;
}

void CMultiframeWriter::Append(int fragmentsAfter) {
    // Takes the fragment total after an addition; zero or less leaves the count as it was, so a
    // failed addition is not counted.
    if (fragmentsAfter > 0) m_written = fragmentsAfter;
}

void CMultiframeWriter::AddEncodedFrame(const void* bytes, DWORD size) {
    // Frames beyond the plan are ignored, since the offset table has room for the planned ones
    // only.
    if (!m_open || !m_pixels || m_written >= m_planned || !bytes) return;
    Append(m_pixels->AddFragment(*m_out, bytes, uint32_t(size)));
}

void CMultiframeWriter::AddGlobalFrame(HGLOBAL block) {
    if (!m_open || !m_pixels || m_written >= m_planned || !block) return;
    Append(m_pixels->AddFragmentFromGlobal(*m_out, block));
}

void CMultiframeWriter::AddFrame(const void* bits) {
    if (!m_open || !m_pixels || m_written >= m_planned || !bits) return;
    const auto* header = reinterpret_cast<const BITMAPINFO*>(m_header.data());
    GlobalMemory jpeg;
    // The syntax ending in .70 is defined for prediction with selection value 1; the other
    // lossless syntaxes use 6 here.
    if (m_syntax->codec == DC3CodecJpegLossy) jpeg.Reset(EncodeJpegLossy(header, bits, int(m_quality)));
    else if (m_syntax->codec == DC3CodecJpegLossless)
        jpeg.Reset(
            EncodeJpegLossless(header, bits, std::strcmp(m_syntax->uid, "1.2.840.10008.1.2.4.70") == 0 ? 1 : 6, 0));
    // A failed encoding, or a codec that is neither of the two, adds no fragment and is not
    // counted.
    if (!jpeg) return;
    Append(m_pixels->AddFragmentFromGlobal(*m_out, jpeg.Get()));
}

BOOL CMultiframeWriter::IsGood() { return m_out && m_out->Good() ? TRUE : FALSE; }

// Returns 1 only once the target has been replaced. A second call, such as the destructor's, finds
// m_open false and returns 0.
int CMultiframeWriter::End() {
    if (!m_open) return 0;
    m_open = false;
    bool complete = false;
    if (m_out->Good() && m_pixels) {
        m_pixels->Finish(*m_out);
        // Attributes that follow Pixel Data (padding, signatures) follow it here too.
        for (DC3Attribute* a : m_trailing) {
            a->Write(*m_out);
            if (!m_out->Good()) break;
        }
        // m_written cannot exceed the plan, so its text fits: 95 frames of a planned 120 turn "120
        // " into "95" and two blanks. This seeks back into the file, so it comes after everything
        // that is appended.
        if (m_framesValue >= 0 && m_framesLength > 0) {
            // The count written over the planned one, blank-padded to its length.
            std::string text = std::to_string(m_written);
            text.resize(size_t(m_framesLength), ' ');
            m_out->SeekTo(m_framesValue);
            m_out->UseDataSetSyntax();
            m_out->WriteRaw(text.data(), int64_t(text.size()));
        }
        complete = m_out->Good() != 0;
    }
    m_out->Close();
    m_trailing.clear();
    // The data set must let go of the source stream before m_source destroys it.
    if (m_dataSet) m_dataSet->AttachStream(nullptr);
    m_source.reset();
    // The output is closed by now, as the compaction reopens the file by name.
    if (complete && m_written < m_planned) complete = CompactOffsetTable();
    if (complete) complete = m_target->Commit();
    m_target.reset();  // an incomplete file goes; the target keeps what it held
    return complete ? 1 : 0;
}

// The table was reserved for the planned frames; a file with fewer frames gets a
// table of as many entries as frames, the fragments moved up behind it.
bool CMultiframeWriter::CompactOffsetTable() {
    if (m_tablePosition < 0) return false;
    // Each table entry takes 4 bytes: 60 frames of a planned 100 leave 160 bytes unused.
    const uint64_t unused = uint64_t(m_planned - m_written) * 4;
    std::error_code ec;
    const uint64_t size = std::filesystem::file_size(m_fileName, ec);
    if (ec) return false;
    {
        std::fstream f(m_fileName, std::ios::in | std::ios::out | std::ios::binary);
        if (!f) return false;
        uint8_t item[8];
        f.seekg(m_tablePosition);
        if (!f.read(reinterpret_cast<char*>(item), 8)) return false;
        // The item has to be the table as reserved, with the Item tag FFFE,E000 and the planned
        // length; otherwise nothing is moved and End discards the file.
        const uint32_t length = dc3::Load32(item + 4, 0);
        if (dc3::Load16(item, 0) != 0xFFFE || dc3::Load16(item + 2, 0) != 0xE000 || length != uint32_t(m_planned) * 4)
            return false;
        // Only the length changes. The entries count from the first byte after the table, so they
        // stay correct when all fragments move by the same distance.
        dc3::Store32(item + 4, uint32_t(m_written) * 4, 0);
        f.seekp(m_tablePosition);
        f.write(reinterpret_cast<const char*>(item), 8);
        // With the table at 2000 and 100 planned entries, the fragments start at 2408; with 160
        // bytes unused they move to 2248.
        uint64_t from = uint64_t(m_tablePosition) + 8 + length, to = from - unused;
        std::vector<char> chunk(1 << 20);
        // The target lies before the source, so copying front to back overwrites only bytes
        // already read. The attributes behind the pixel data move along.
        while (from < size && f) {
            const uint64_t n = std::min<uint64_t>(chunk.size(), size - from);
            f.seekg(int64_t(from));
            f.read(chunk.data(), int64_t(n));
            f.seekp(int64_t(to));
            f.write(chunk.data(), int64_t(n));
            from += n;
            to += n;
        }
        if (!f) return false;
    }
    // The stream is closed by the end of the block above before the leftover tail is cut off.
    std::filesystem::resize_file(m_fileName, size - unused, ec);
    return !ec;
}
