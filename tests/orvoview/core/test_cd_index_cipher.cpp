// The CD index cipher against an encipherer written here from the rule.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "orvoview/core/CdIndexCipher.h"
#include "orvoview/core/mdlSettings.h"

using orvoview::DecryptText;

namespace {

// The enciphering side of the rule, as a CD writer does it: five key words
// from ten key bytes, each mixed with the running sum and product registers;
// every plain byte is XORed into the key bytes after use.
class Encipherer {
public:
    explicit Encipherer(const std::string& key) {
        for (size_t j = 0; j < key.size() && j < 10; ++j) keyBytes[j] = uint8_t(key[j]);
    }

    std::string Encipher(const std::string& plain) {
        std::string out;
        for (unsigned char p : plain) {
            const unsigned m = KeyStream();
            const unsigned e = (p ^ (m >> 8) ^ (m & 255)) & 255;
            for (auto& k : keyBytes) k = uint8_t(k ^ p);
            out += char('a' + (e >> 4));
            out += char('a' + (e & 15));
        }
        return out;
    }

private:
    unsigned KeyStream() {
        unsigned m = 0;
        unsigned previous = 0;
        for (unsigned n = 0; n < 5; ++n) {
            unsigned word = (keyBytes[2 * n] * 256u + keyBytes[2 * n + 1]) & 0xFFFF;
            if (n > 0) word ^= previous;
            // One step of the word at index n.
            const unsigned t = word;
            const unsigned oldProduct = product;
            product = (t * 346u) & 0xFFFF;
            sum = (oldProduct + ((sum + n) & 0xFFFF) * 20021u + t * 346u) & 0xFFFF;
            previous = (t * 20021u + 1u) & 0xFFFF;
            m ^= previous ^ sum;
        }
        return m & 0xFFFF;
    }

    uint8_t keyBytes[10] = {};
    unsigned sum = 0, product = 0;
};

std::string Letters(uint8_t b) { return {char('a' + (b >> 4)), char('a' + (b & 15))}; }

std::string RandomBytes(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s) c = char(gen() & 0xFF);
    return s;
}

}  // namespace

TEST(CdIndexCipher, DeciphersWhatTheRuleEnciphers) {
    const std::string keys[] = {"OrvoKey1", "OrvoKey2", "k", "ExactlyTen", std::string("A\0B\xff", 4)};
    const std::string plains[] = {"", "x", "[Index]\r\nCount=2\r\n", RandomBytes(1000, 7), std::string(300, '\0')};
    for (const auto& key : keys)
        for (const auto& plain : plains) {
            const std::string cipher = Encipherer(key).Encipher(plain);
            ASSERT_EQ(cipher.size(), plain.size() * 2);
            EXPECT_EQ(DecryptText(cipher, key), plain) << "key " << key << ", " << plain.size() << " bytes";
        }
}

TEST(CdIndexCipher, KeysUseTheirFirstTenBytesAndShortKeysArePaddedWithZeros) {
    const std::string plain = RandomBytes(64, 3);
    const std::string cipher = Encipherer("0123456789").Encipher(plain);
    EXPECT_EQ(DecryptText(cipher, "0123456789 and what follows is ignored"), plain);
    EXPECT_EQ(DecryptText(Encipherer("OrvoKey1").Encipher(plain), std::string("OrvoKey1\0\0", 10)), plain);
    EXPECT_NE(DecryptText(cipher, "0123456788"), plain);
}

TEST(CdIndexCipher, BothIndexFormsReadBack) {
    const auto keys = orvoview::ReadCdIndexKeys();
    EXPECT_EQ(keys.key1, "OrvoKey1");
    EXPECT_EQ(keys.key2, "OrvoKey2");
    EXPECT_EQ(keys.marker, "OrvoIndx");
    const std::string ini =
        "[Patient]\r\nName=\xC8"
        "a\xE8"
        "ak\r\n";  // ANSI bytes pass unchanged
    // Two records: the marker under key 1, then the index under key 2.
    const std::string record1 = Encipherer(keys.key1).Encipher(keys.marker);
    const std::string record2 = Encipherer(keys.key2).Encipher(ini);
    ASSERT_EQ(DecryptText(record1, keys.key1), keys.marker);
    EXPECT_EQ(DecryptText(record2, keys.key2), ini);
    // One record: the index itself under key 1, which is not the marker.
    const std::string single = Encipherer(keys.key1).Encipher(ini);
    EXPECT_EQ(DecryptText(single, keys.key1), ini);
    EXPECT_NE(DecryptText(single, keys.key1), keys.marker);
    // The keys are settings: a site may set its own.
    orvoview::SettingsSet(orvoview::kStoreUser, u"CdIndex", u"Key1", orvoview::String(u"SiteKey9"));
    EXPECT_EQ(orvoview::ReadCdIndexKeys().key1, "SiteKey9");
    orvoview::SettingsSet(orvoview::kStoreUser, u"CdIndex", u"Key1", orvoview::String(u"OrvoKey1"));
}

TEST(CdIndexCipher, LetterPairsAreNibbles) {
    // Choose plain bytes whose enciphered forms are 15 ("ap") and 240 ("pa").
    const std::string key = "OrvoKey1";
    const std::string zero = Encipherer(key).Encipher(std::string(1, '\0'));
    const uint8_t stream = uint8_t((zero[0] - 'a') << 4 | (zero[1] - 'a'));
    EXPECT_EQ(Encipherer(key).Encipher(std::string(1, char(stream ^ 15))), "ap");
    EXPECT_EQ(DecryptText("ap", key), std::string(1, char(stream ^ 15)));
    EXPECT_EQ(DecryptText("pa", key), std::string(1, char(stream ^ 240)));
}

TEST(CdIndexCipher, EveryByteDependsOnTheOnesBefore) {
    const std::string key = "OrvoKey2";
    const std::string plain = RandomBytes(40, 11);
    std::string cipher = Encipherer(key).Encipher(plain);
    cipher[10] = cipher[10] == 'a' ? 'b' : 'a';  // byte 5 changes
    const std::string changed = DecryptText(cipher, key).value();
    EXPECT_EQ(changed.substr(0, 5), plain.substr(0, 5));
    for (size_t i = 5; i < plain.size(); ++i) EXPECT_NE(changed.substr(i), plain.substr(i)) << i;
}

TEST(CdIndexCipher, MalformedTextsGiveADefinedResult) {
    const std::string key = "OrvoKey1";
    EXPECT_EQ(DecryptText("", key), "");
    EXPECT_EQ(DecryptText("a", key), std::nullopt);  // no position for a lone letter
    // A second letter outside a..p takes the previous plain byte (0 at first) as the enciphered byte.
    EXPECT_EQ(DecryptText("az", key), DecryptText("aa", key));
    const std::string first = DecryptText("kd", key).value();
    EXPECT_EQ(DecryptText("kdqz", key), DecryptText("kd" + Letters(uint8_t(first[0])), key));
    // An odd last letter pairs with itself and overwrites the last result byte.
    const std::string even = DecryptText("kdcc", key).value();
    EXPECT_EQ(DecryptText("kdc", key), std::string(1, even[1]));
    // Upper case, digits and high bytes do not crash and keep the length rule.
    for (const std::string text : {"ABCD", "0123", "\xff\xfe\x80\x7f", "p\xffq\x01"})
        EXPECT_EQ(DecryptText(text, key).value().size(), text.size() / 2) << text;
}
