#include "orvoview/core/CdIndexCipher.h"

#include <cstdint>

#include "orvoview/core/mdlSettings.h"
#include "platform/forms/core/Strings.h"

namespace orvoview {
namespace {

// The PC1 keystream: ten key bytes as five 16-bit words, and the sum and
// product registers that carry over from byte to byte.
class Pc1 {
public:
    explicit Pc1(std::string_view key) {
        for (size_t j = 0; j < 10 && j < key.size(); ++j) k_[j] = uint8_t(key[j]);
    }

    // The key is mixed afresh for every byte; the result is the keystream word.
    uint16_t Mix() {
        uint16_t m = 0;
        for (int j = 0; j < 5; ++j) {
            const uint16_t kw = uint16_t(k_[2 * j] << 8 | k_[2 * j + 1]);
            w_[j] = j == 0 ? kw : uint16_t(w_[j - 1] ^ kw);
            m ^= Step();
        }
        i_ = 0;
        return m;
    }

    // The plain byte changes every key byte, so each byte depends on all before it.
    void Feed(uint8_t plain) {
        for (uint8_t& k : k_) k ^= plain;
    }

private:
    uint16_t Step() {
        const uint16_t t = w_[i_];
        const uint16_t oldS = s_;
        s_ = uint16_t(t * 346u);
        x_ = uint16_t(oldS + uint16_t(x_ + i_) * 20021u + t * 346u);
        w_[i_] = uint16_t(t * 20021u + 1u);
        const uint16_t result = uint16_t(w_[i_] ^ x_);
        ++i_;
        return result;
    }

    uint8_t k_[10] = {};
    uint16_t w_[5] = {};
    uint16_t x_ = 0, s_ = 0;
    uint16_t i_ = 0;
};

}  // namespace

std::optional<std::string> DecryptText(std::string_view text, std::string_view key) {
    const size_t n = text.size();
    if (n == 1) return std::nullopt;  // no result position for a lone letter
    std::string result(n / 2, ' ');
    Pc1 pc1(key);
    uint8_t c = 0;
    for (size_t p = 0; p < n; p += 2) {
        unsigned h = uint8_t(text[p]);
        if (h >= 'a') {
            h -= 'a';
            if (h <= 15) h *= 16;
        }
        // An odd last letter is its own partner.
        const size_t second = p + 1 < n ? p + 1 : p;
        const unsigned l = uint8_t(text[second]);
        if (l >= 'a' && l - 'a' <= 15) c = uint8_t(h + (l - 'a'));
        const uint16_t m = pc1.Mix();
        const uint8_t q = uint8_t(c ^ (m >> 8) ^ (m & 0xFF));
        c = q;
        pc1.Feed(q);
        result[(second + 1) / 2 - 1] = char(q);
    }
    return result;
}

CdIndexKeys ReadCdIndexKeys() {
    // Per user first, so a test or a site can override the machine's values.
    auto read = [](const String& key, const String& def) {
        const auto user = CurrentSettings().Get(kStoreUser, u"CdIndex", key);
        if (user) return SettingToText(*user);
        return SettingsGetText(kStoreMachine, u"CdIndex", key, def);
    };
    return {orvo::forms::ToAnsi(read(u"Key1", u"OrvoKey1")), orvo::forms::ToAnsi(read(u"Key2", u"OrvoKey2")),
            orvo::forms::ToAnsi(read(u"Marker", u"OrvoIndx"))};
}

}  // namespace orvoview
