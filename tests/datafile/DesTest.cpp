#include "datafile/Des.h"
#include "datafile/OpensslOracle.h"
#include "platform/AnsiCodec.h"

#include <QtEndian>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace qv {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes hex(const std::string& s) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < s.size(); i += 2)
        out.push_back(std::stoi(s.substr(i, 2), nullptr, 16));
    return out;
}

Des::Block block(const std::string& s) {
    Des::Block b{};
    const Bytes v = hex(s);
    std::copy(v.begin(), v.end(), b.begin());
    return b;
}

// The key text whose ANSI bytes are exactly these bytes.
QString keyText(const Des::Block& bytes) {
    const QByteArray raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const QString text = ansi::toUnicode(raw);
    EXPECT_EQ(ansi::fromUnicode(text), raw);
    return text;
}

Bytes toBytes(const QByteArray& a) {
    return Bytes(a.begin(), a.end());
}
QByteArray toArray(const Bytes& v) {
    return QByteArray(reinterpret_cast<const char*>(v.data()), v.size());
}

Des::Block encipher(Des& des, Des::Block b) {
    des.EncipherBlock(b.data());
    return b;
}

// One block through OpenSSL: CBC from a zero chaining value is ECB.
Des::Block opensslEcb(const Des::Block& key, const Des::Block& in) {
    const Bytes out = test::opensslDesCbc(true, key, {}, Bytes(in.begin(), in.end()));
    Des::Block b{};
    std::copy(out.begin(), out.end(), b.begin());
    return b;
}

struct KnownAnswer {
    const char* key;
    const char* plain;
    const char* cipher;
};

TEST(Des, KnownAnswers) {
    const KnownAnswer cases[] = {
        // J. O. Grabbe, "The DES Algorithm Illustrated", worked example.
        {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
        // FIPS 81 Appendix B, ECB example ("Now is t").
        {"0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"},
        // NIST SP 800-17 Table A.1, variable plaintext (key of parity bits only).
        {"0101010101010101", "8000000000000000", "95F8A5E5DD31D900"},
        {"0101010101010101", "4000000000000000", "DD7F121CA5015619"},
        {"0101010101010101", "2000000000000000", "2E8653104F3834EA"},
        {"0101010101010101", "1000000000000000", "4BD388FF6CD81D4F"},
        {"0101010101010101", "0800000000000000", "20B9E767B2FB1456"},
        {"0101010101010101", "0400000000000000", "55579380D77138EF"},
        {"0101010101010101", "0200000000000000", "6CC5DEFAAF04512F"},
        {"0101010101010101", "0100000000000000", "0D9F279BA5D87260"},
        {"0101010101010101", "0080000000000000", "D9031B0271BD5A0A"},
        {"0101010101010101", "0040000000000000", "424250B37C3DD951"},
        {"0101010101010101", "0000000000000001", "166B40B44ABA4BD6"},
        // NIST SP 800-17 Table A.2, variable key.
        {"8001010101010101", "0000000000000000", "95A8D72813DAA94D"},
        {"4001010101010101", "0000000000000000", "0EEC1487DD8C26D5"},
        {"2001010101010101", "0000000000000000", "7AD16FFB79C45926"},
        {"1001010101010101", "0000000000000000", "D3746294CA6A6CF3"},
        {"0801010101010101", "0000000000000000", "809F5F873C1FD761"},
        {"0401010101010101", "0000000000000000", "C02FAFFEC989D1FC"},
        {"0201010101010101", "0000000000000000", "4615AA1D33E72F10"},
        {"0180010101010101", "0000000000000000", "2055123350C00858"},
        {"0140010101010101", "0000000000000000", "DF3B99D6577397C8"},
        // NIST SP 800-17 Table A.3, permutation operation.
        {"1046913489980131", "0000000000000000", "88D55E54F54C97B4"},
        {"1007103489988020", "0000000000000000", "0C0CC00C83EA48FD"},
        {"10071034C8980120", "0000000000000000", "83BC8EF3A6570183"},
        {"1046103489988020", "0000000000000000", "DF725DCAD94EA2E9"},
        // NIST SP 800-17 Table A.4, substitution tables.
        {"7CA110454A1A6E57", "01A1D6D039776742", "690F5B0D9A26939B"},
        {"0131D9619DC1376E", "5CD54CA83DEF57DA", "7A389D10354BD271"},
        {"07A1133E4A0B2686", "0248D43806F67172", "868EBB51CAB4599A"},
        {"3849674C2602319E", "51454B582DDF440A", "7178876E01F19B2A"},
        {"04B915BA43FEB5B6", "42FD443059577FA2", "AF37FB421F8C4095"},
        {"0113B970FD34F2CE", "059B5E0851CF143A", "86A560F10EC6D85B"},
    };
    for (const auto& c : cases) {
        Des des;
        des.Key(keyText(block(c.key)));
        Des::Block b = block(c.plain);
        des.EncipherBlock(b.data());
        EXPECT_EQ(b, block(c.cipher)) << c.key << " " << c.plain;
        des.DecipherBlock(b.data());
        EXPECT_EQ(b, block(c.plain)) << c.key << " " << c.cipher;
    }
}

TEST(Des, CbcExampleOfFips81) {
    // FIPS 81 Appendix C: "Now is the time for all " under CBC.
    Des des;
    des.Key(keyText(block("0123456789ABCDEF")));
    des.setInitialChainingValue(block("1234567890ABCDEF"));
    QByteArray data = toArray(hex("E5C7CDDE872BF27C43E934008C389C0F683788499A7C05F6"));
    des.DecryptByte(data);
    EXPECT_EQ(data, QByteArray("Now is the time for all "));
}

TEST(Des, CbcDecipheringMatchesOpenssl) {
    std::mt19937 rng(20261212);
    auto randomBlock = [&] {
        Des::Block b;
        for (auto& x : b)
            x = static_cast<std::uint8_t>(rng());
        return b;
    };
    // Lengths up to a whole enciphered data file (257 pages and the digest).
    const std::size_t lengths[] = {0, 8, 16, 24, 256, 1000, 4104, 257 * 256 + 16};
    for (std::size_t i = 0; i < 64; ++i) {
        const std::size_t n = lengths[i % std::size(lengths)];
        const Des::Block key = randomBlock(), iv = randomBlock();
        Bytes data(n);
        for (auto& x : data)
            x = static_cast<std::uint8_t>(rng());

        Des des;
        des.Key(keyText(key));
        des.setInitialChainingValue(iv);
        Bytes ours = data;
        des.DecryptByte(std::span<std::uint8_t>(ours));
        EXPECT_EQ(ours, test::opensslDesCbc(false, key, iv, data)) << "case " << i << ", " << n << " bytes";
    }
}

TEST(Des, KeyTextBecomesEightAnsiBytes) {
    struct Case {
        QString text;
        const char* keyBytes;
    };
    const Case cases[] = {
        {"ABCDEFGHIJKL", "4142434445464748"}, // characters after the eighth are ignored
        {"abcde", "6162636465000000"},        // shorter keys are padded with zero bytes
        {"Žluťouč", "8E6C759D6F75E800"},      // Windows-1250 codes, not UTF-8
        {"abcdefgh", "6162636465666768"},
    };
    const Des::Block plain = block("0123456789ABCDEF");
    for (const auto& c : cases) {
        Des des;
        des.Key(c.text);
        EXPECT_EQ(encipher(des, plain), opensslEcb(block(c.keyBytes), plain)) << c.text.toStdString();
    }

    // Parity bits (the low bit of each key byte) play no part.
    Des a, b;
    a.Key("abcdefgh");
    b.Key("`cbedgfi");
    EXPECT_EQ(encipher(a, plain), encipher(b, plain));
}

TEST(Des, EmptyAndRepeatedKeys) {
    const Des::Block plain = block("0123456789ABCDEF");
    const Des::Block zeroKeyCipher = opensslEcb({}, plain);

    Des fresh; // no key set: the all-zero key
    EXPECT_EQ(encipher(fresh, plain), zeroKeyCipher);
    fresh.Key("");
    EXPECT_EQ(encipher(fresh, plain), zeroKeyCipher);

    Des des;
    des.Key("Quorivan");
    const Des::Block withKey = encipher(des, plain);
    EXPECT_NE(withKey, zeroKeyCipher);
    des.Key("Quorivan");
    EXPECT_EQ(encipher(des, plain), withKey);
    des.Key("");
    EXPECT_EQ(encipher(des, plain), zeroKeyCipher);

    // An empty optional key keeps the key already set; a non-empty one replaces it.
    des.Key("Quorivan");
    QByteArray data = toArray(hex("00112233445566778899AABBCCDDEEFF"));
    QByteArray same = data;
    Des reference;
    reference.Key("Quorivan");
    reference.DecryptByte(same);
    des.DecryptByte(data, QString());
    EXPECT_EQ(data, same);

    QByteArray other = toArray(hex("00112233445566778899AABBCCDDEEFF"));
    des.DecryptByte(other, "Another!");
    EXPECT_NE(other, same);
    Des third;
    third.Key("Another!");
    EXPECT_EQ(encipher(des, plain), encipher(third, plain));
}

TEST(Des, DecryptByteWorksInPlaceAndKeepsTheLength) {
    Des des;
    des.Key("Testkey1");
    des.setInitialChainingValue(block("A5A5A5A55A5A5A5A"));

    // 16 bytes inside a larger buffer: only those 16 change.
    Bytes buffer(32, 0xEE);
    std::span<std::uint8_t> middle(buffer.data() + 8, 16);
    des.DecryptByte(middle);
    for (std::size_t i : {0u, 7u, 24u, 31u})
        EXPECT_EQ(buffer[i], 0xEE) << i;
    EXPECT_NE(Bytes(buffer.begin() + 8, buffer.begin() + 24), Bytes(16, 0xEE));

    // A trailing part shorter than a block stays as it was; nothing is removed.
    QByteArray data = toArray(Bytes(21, 0x42));
    des.DecryptByte(data);
    ASSERT_EQ(data.size(), 21);
    EXPECT_EQ(data.right(5), QByteArray(5, 0x42));
    QByteArray whole = toArray(Bytes(16, 0x42));
    des.DecryptByte(whole);
    EXPECT_EQ(data.left(16), whole);

    QByteArray empty;
    des.DecryptByte(empty);
    EXPECT_TRUE(empty.isEmpty());
}

TEST(Des, EncryptByteFraming) {
    const Des::Block key = block("0123456789ABCDEF");
    struct Case {
        int n;
        int outLength;
    };
    for (const Case c : {Case{0, 16}, Case{1, 16}, Case{4, 16}, Case{5, 24}, Case{20, 32}, Case{100, 112}}) {
        Bytes data(c.n);
        for (int i = 0; i < c.n; ++i)
            data[i] = static_cast<std::uint8_t>(i * 7 + 1);
        QByteArray array = toArray(data);
        Des des;
        des.EncryptByte(array, keyText(key));
        ASSERT_EQ(array.size(), c.outLength) << c.n;

        // CBC from a zero block gives: 8 random bytes, n, the data, zero padding.
        const Bytes plain = test::opensslDesCbc(false, key, {}, toBytes(array));
        EXPECT_EQ(qFromLittleEndian<std::uint32_t>(plain.data() + 8), static_cast<std::uint32_t>(c.n));
        EXPECT_EQ(Bytes(plain.begin() + 12, plain.begin() + 12 + c.n), data);
        EXPECT_EQ(Bytes(plain.begin() + 12 + c.n, plain.end()), Bytes(c.outLength - 12 - c.n, 0));
        // The two random values are whole numbers below 2^31.
        EXPECT_EQ(plain[3] & 0x80, 0);
        EXPECT_EQ(plain[7] & 0x80, 0);
    }
}

TEST(Des, DecryptByteAfterEncryptByteDiffersOnlyInTheFirstBlock) {
    const QByteArray message("A collector round of forty bytes or so...");
    QByteArray array = message;
    Des des;
    des.EncryptByte(array, "Testkey1");

    // With a zero chaining value the two are exact inverses.
    QByteArray zeroIv = array;
    des.DecryptByte(zeroIv);
    EXPECT_EQ(qFromLittleEndian<std::uint32_t>(zeroIv.constData() + 8), std::uint32_t(message.size()));
    EXPECT_EQ(zeroIv.mid(12, message.size()), message);

    // Any other start value spoils exactly the first 8 bytes.
    des.setInitialChainingValue(block("0102030405060708"));
    QByteArray otherIv = array;
    des.DecryptByte(otherIv);
    EXPECT_EQ(otherIv.mid(8), zeroIv.mid(8));
    for (int i = 0; i < 8; ++i)
        EXPECT_NE(otherIv[i], zeroIv[i]) << i;
}

std::vector<int> progressOf(auto&& run) {
    Des des;
    std::vector<int> seen;
    QObject::connect(&des, &Des::Progress, [&](int percent) { seen.push_back(percent); });
    run(des);
    return seen;
}

TEST(Des, ProgressReportsWholePercentages) {
    QByteArray sixteen(16, 0);
    EXPECT_EQ(progressOf([&](Des& d) { d.DecryptByte(sixteen); }), (std::vector<int>{0, 50}));

    QByteArray twenty(20, 0);
    EXPECT_EQ(progressOf([&](Des& d) { d.EncryptByte(twenty); }), (std::vector<int>{0, 25, 50, 75, 100}));

    // A whole data file steps through every percentage once; only
    // EncryptByte closes with 100.
    QByteArray file(257 * 256 + 16, 0x5A);
    std::vector<int> expected(100);
    for (int i = 0; i < 100; ++i)
        expected[i] = i;
    EXPECT_EQ(progressOf([&](Des& d) { d.DecryptByte(file); }), expected);

    QByteArray empty;
    EXPECT_TRUE(progressOf([&](Des& d) { d.DecryptByte(empty); }).empty());
}

} // namespace
} // namespace qv
