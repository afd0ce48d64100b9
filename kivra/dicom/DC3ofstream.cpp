/*
 * Writes a file in two syntaxes: a fixed one for the meta group and the one given to Open for the
 * data set. The Use methods switch m_current, which sets the byte order of WriteU16 and WriteU32.
 */
#include "kivra/dicom/DC3ostream.h"
#include "platform/win32/winnls.h"
#include <fstream>

void DC3ostream::WriteU16(uint16_t v) {
    uint8_t b[2];
    dc3::Store16(b, v, ByteOrder());
    Write(b, 2);
}

void DC3ostream::WriteU32(uint32_t v) {
    uint8_t b[4];
    dc3::Store32(b, v, ByteOrder());
    Write(b, 4);
}

DC3ofstream::~DC3ofstream() { Close(); }

int DC3ofstream::Open(const char* fileName, const char* uid) {
    Close();
    m_meta.reset(FindTransferSyntax("1.2.840.10008.1.2.1"));
    // An unknown uid gives Implicit VR Little Endian properties.
    m_dataSet.reset(FindTransferSyntax(uid));
    m_current = m_dataSet.get();
    // Reset so that a reopened object writes the preamble to its new file.
    m_preambleWritten = 0;
    if (!fileName) return 0;
    auto f = std::make_unique<std::ofstream>(orvo::FileNameFromAnsi(fileName),
                                             std::ios::out | std::ios::binary | std::ios::trunc);
    if (!f->is_open()) return 0;
    m_stream = std::move(f);
    return 1;
}

// Must come before any other output, because the preamble goes to the current position.
void DC3ofstream::UseMetaSyntax() {
    m_current = m_meta.get();
    if (!m_preambleWritten) {
        m_preambleWritten = 1;
        static const char zeros[128] = {};
        // WriteRaw does not depend on the syntax in force.
        WriteRaw(zeros, 128);
        WriteRaw("DICM", 4);
    }
}

void DC3ofstream::Close() {
    // The stream object stays so that Good() reports a failed final flush.
    if (auto* f = dynamic_cast<std::ofstream*>(m_stream.get()))
        if (f->is_open()) f->close();
}

void DC3ofstream::ClearState() {
    if (m_stream) m_stream->clear();
}

int DC3ofstream::Good() const { return m_stream && m_stream->good() ? 1 : 0; }

int DC3ofstream::AtEnd() const { return !m_stream || m_stream->eof() ? 1 : 0; }

// Without a stream the position is -1.
int64_t DC3ofstream::Tell() { return m_stream ? int64_t(m_stream->tellp()) : -1; }

void DC3ofstream::SeekTo(int64_t position) {
    if (m_stream) m_stream->seekp(position);
}

void DC3ofstream::WriteRaw(const void* buffer, int64_t n) {
    if (m_stream) m_stream->write(static_cast<const char*>(buffer), std::streamsize(n));
}
