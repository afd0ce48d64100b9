// DICOM output streams: the meta group in Explicit VR Little Endian behind the
// preamble and "DICM", the data set in the chosen transfer syntax.
#pragma once
#include <cstdint>
#include <iosfwd>
#include <memory>
#include "kivra/dicom/DC3TransferSyntax.h"

class DC3ostream {
public:
    virtual ~DC3ostream() = default;
    virtual void UseDataSetSyntax() = 0;
    // The first call also writes 128 zero bytes and "DICM".
    virtual void UseMetaSyntax() = 0;
    virtual void Close() = 0;
    virtual void ClearState() = 0;
    virtual int Good() const = 0;
    virtual int AtEnd() const = 0;
    virtual int64_t Tell() = 0;
    virtual void SeekTo(int64_t position) = 0;
    virtual void Write(const void* buffer, int64_t n) { WriteRaw(buffer, n); }
    virtual void WriteRaw(const void* buffer, int64_t n) = 0;

    const DC3TransferSyntax* Syntax() const { return m_current; }
    int ByteOrder() const { return m_current ? m_current->byteOrder : 0; }
    int IsExplicit() const { return m_current ? m_current->explicitVR : 0; }
    void WriteU16(uint16_t v);
    void WriteU32(uint32_t v);

protected:
    const DC3TransferSyntax* m_current = nullptr;
};

class DC3ofstream : public DC3ostream {
public:
    DC3ofstream() = default;
    ~DC3ofstream() override;
    DC3ofstream(const DC3ofstream&) = delete;
    DC3ofstream& operator=(const DC3ofstream&) = delete;

    // Creates or truncates the file. 1 when it opened.
    int Open(const char* fileName, const char* uid);
    // Data-set syntax (the one given to Open).
    const DC3TransferSyntax* DataSetSyntax() const { return m_dataSet.get(); }

    void UseDataSetSyntax() override { m_current = m_dataSet.get(); }
    void UseMetaSyntax() override;
    void Close() override;
    void ClearState() override;
    int Good() const override;
    int AtEnd() const override;
    int64_t Tell() override;
    void SeekTo(int64_t position) override;
    void WriteRaw(const void* buffer, int64_t n) override;

private:
    std::unique_ptr<std::ostream> m_stream;
    std::unique_ptr<DC3TransferSyntax> m_meta;
    std::unique_ptr<DC3TransferSyntax> m_dataSet;
    int m_preambleWritten = 0;
};
