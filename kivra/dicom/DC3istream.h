// DICOM input streams: a byte stream plus the transfer syntax in force.
#pragma once
#include <cstdint>
#include <iosfwd>
#include <memory>
#include "kivra/dicom/DC3TransferSyntax.h"

class DC3istream {
public:
    virtual ~DC3istream() = default;
    // New descriptor from the first bytes at the current position, or null.
    virtual DC3TransferSyntax* DetectTransferSyntax();
    virtual int HasPendingSyntax() const = 0;
    virtual void SetPendingSyntax(DC3TransferSyntax* descriptor) = 0;  // takes ownership
    virtual void SwitchToPendingSyntax() = 0;
    virtual int IsSwitched() const = 0;
    virtual std::istream* GetStream() = 0;
    virtual void Close() = 0;
    virtual void ClearState() = 0;
    virtual int Good() const = 0;
    virtual int AtEnd() const = 0;
    virtual void Skip(int64_t n) = 0;
    virtual void Back(int64_t n) = 0;
    virtual void Seek(int64_t offset, int origin) = 0;  // origin 0 start, 1 current
    virtual void SeekTo(int64_t position) = 0;
    virtual int64_t Tell() = 0;
    virtual void Read(void* buffer, int64_t n) { ReadRaw(buffer, n); }
    virtual void ReadRaw(void* buffer, int64_t n) = 0;
    // Size of the readable data (file, or inflated data set); used to refuse
    // values that claim more bytes than the stream holds.
    virtual int64_t Size() const = 0;
    // Deflated syntax: replaces the bytes from the current position on by their
    // inflated form. 1 on success.
    virtual int Inflate() { return 0; }

    const DC3TransferSyntax* Syntax() const { return m_current; }
    // Replaces the syntax in force for a while (the caller restores it); returns the old one.
    const DC3TransferSyntax* SetCurrentSyntax(const DC3TransferSyntax* syntax) {
        const DC3TransferSyntax* old = m_current;
        m_current = syntax;
        return old;
    }
    int ByteOrder() const { return m_current ? m_current->byteOrder : 0; }
    int IsExplicit() const { return m_current ? m_current->explicitVR : 0; }
    // Bytes left after the current position (0 when unknown or past the end).
    int64_t Remaining();
    uint16_t ReadU16();
    uint32_t ReadU32();

    // Nesting depth of sequences being read (bounded by the reader).
    int depth = 0;
    // End of the innermost defined-length sequence or item being read (-1:
    // none): what lies past it is not part of that value.
    int64_t containerEnd = -1;

protected:
    const DC3TransferSyntax* m_current = nullptr;
};

class DC3ifstream : public DC3istream {
public:
    DC3ifstream() = default;
    ~DC3ifstream() override;
    DC3ifstream(const DC3ifstream&) = delete;
    DC3ifstream& operator=(const DC3ifstream&) = delete;

    // Opens the file (fails when missing) and takes the syntax from uid, else detects it.
    // 1 when a transfer syntax resulted.
    int Open(const char* fileName, const char* uid = nullptr);
    static int IsValid(const DC3ifstream* stream) { return stream && stream->m_current ? 1 : 0; }

    int HasPendingSyntax() const override { return m_pending ? 1 : 0; }
    void SetPendingSyntax(DC3TransferSyntax* descriptor) override;
    void SwitchToPendingSyntax() override;
    int IsSwitched() const override { return m_switched; }
    std::istream* GetStream() override { return m_stream.get(); }
    void Close() override;
    void ClearState() override;
    int Good() const override;
    int AtEnd() const override;
    void Skip(int64_t n) override;
    void Back(int64_t n) override;
    void Seek(int64_t offset, int origin) override;
    void SeekTo(int64_t position) override;
    int64_t Tell() override;
    void ReadRaw(void* buffer, int64_t n) override;
    int64_t Size() const override { return m_size; }
    int Inflate() override;

private:
    void FreeSyntaxes();

    std::unique_ptr<std::istream> m_stream;
    // The descriptors this stream made or was given; m_current is one of them
    // or one its reader lent for a while.
    std::unique_ptr<DC3TransferSyntax> m_initial;
    std::unique_ptr<DC3TransferSyntax> m_pending;
    int m_switched = 0;
    int64_t m_size = 0;
    // Position kept here: asking the file for it costs a system call per element.
    int64_t m_pos = 0;
};

// True when the file opens and a transfer syntax is determined.
int IsDicomFile(const char* fileName);
