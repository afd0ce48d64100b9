// CRC-32 of byte arrays, texts and files, computed by Kivra's VCrc object.
// A file larger than 1 MiB has the XOR of the CRC-32s of its 1 MiB blocks:
// the value the CD index holds for it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "platform/forms/core/Err.h"

namespace orvoview {

using orvo::forms::String;

// The arithmetic behind clsCRC: VCrc through COM, or a fake in tests.
class CrcEngine {
public:
    virtual ~CrcEngine() = default;
    // Continues the running register over the bytes (no initial value, no complement).
    virtual bool BufferCrc(std::span<const uint8_t> bytes, int32_t& reg) = 0;
    // The finished CRC-32 of a whole file; false when it cannot be read.
    virtual bool FileCrc(const String& path, int32_t& crc) = 0;
};
// "Kivra.VCrc" created by ProgID and called through IDispatch; null when it
// cannot be created (Kivra not registered).
std::unique_ptr<CrcEngine> CreateVCrcEngine();

class clsCRC {
public:
    static constexpr int64_t kBlockSize = 1048576;  // the index's block rule
    static constexpr int64_t kPieceSize = 65536;    // bounded reads

    // Without an engine, VCrc is created on first use.
    explicit clsCRC(std::unique_ptr<CrcEngine> engine = nullptr);

    void Clear() { reg_ = -1; }
    // These raise a run-time error when the engine fails (errors go to the caller).
    int32_t AddBytes(std::span<const uint8_t> bytes);
    int32_t AddString(const String& text);  // the text's ANSI bytes
    int32_t CalculateBytes(std::span<const uint8_t> bytes);
    int32_t CalculateString(const String& text);
    int32_t Value() const { return ~reg_; }
    void SetValue(int32_t newValue) { reg_ = newValue; }
    int Algorithm() const { return 1; }
    void SetAlgorithm(int) { Clear(); }

    // The CRC-32 of the whole file; nullopt (logged) when it cannot be read.
    std::optional<int32_t> CalculateFile(const String& path);
    // The index value: 0 for a missing or empty file, the plain CRC-32 up to
    // 1 MiB, else the XOR of the block CRCs. nullopt (logged) when a read
    // fails: a partial value is never returned. The file is always closed.
    std::optional<int32_t> CalculateLargeFile(const String& path, bool callDoEvents);

private:
    CrcEngine* Engine();

    std::unique_ptr<CrcEngine> engine_;
    int32_t reg_ = -1;
};

}  // namespace orvoview
