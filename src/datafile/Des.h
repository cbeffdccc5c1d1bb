#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <span>

namespace qv {

// DES (FIPS 46) in cipher-block-chaining mode, as the collectors encipher
// their data files.
//
// The key and the initial chaining value are not part of this class: callers
// set them (they come from the settings). A block is the 64-bit DES input with
// the most significant bit of byte 0 as bit 1; key text becomes key bytes in
// the ANSI code page.
//
// EncryptByte and DecryptByte are not inverse to each other: EncryptByte chains
// from a zero block and frames the data (8 random bytes, the length, the data,
// zero padding); DecryptByte chains from the initial chaining value and
// removes nothing.
class Des : public QObject {
    Q_OBJECT
public:
    using Block = std::array<std::uint8_t, 8>;

    explicit Des(QObject* parent = nullptr);
    ~Des() override;

    // Sets the key: the first 8 ANSI bytes of the text, padded with zero bytes
    // when shorter; parity bits play no part. Setting the key it already has
    // recomputes nothing. A fresh instance has the all-zero key.
    void Key(const QString& New_Value);

    // The chaining value DecryptByte starts from; all zero until set.
    void setInitialChainingValue(const Block& iv) { m_iv = iv; }
    const Block& initialChainingValue() const { return m_iv; }

    // Deciphers in place in CBC mode from the initial chaining value; the
    // length never changes and nothing is unpadded. A trailing part shorter
    // than a block is left as it is. A non-empty key is set first.
    void DecryptByte(std::span<std::uint8_t> bytearray, const QString& key = QString());
    void DecryptByte(QByteArray& bytearray, const QString& key = QString());

    // Frames and enciphers in place: 8 random bytes, the data length as a
    // 32-bit little-endian number, the data, zero bytes up to a multiple of 8;
    // all of it in CBC mode chained from a zero block. A non-empty key is set
    // first.
    void EncryptByte(QByteArray& bytearray, const QString& key = QString());

    // The bare block function, one 8-byte block in place.
    void EncipherBlock(std::uint8_t* block) const;
    void DecipherBlock(std::uint8_t* block) const;

signals:
    // Whole percentage of the array done, raised on the caller's thread while
    // a call runs; EncryptByte ends with 100.
    void Progress(int Percent);

private:
    class ProgressMarks;

    Block m_keyBytes{};
    // Each round's subkey as two words: the 6-bit groups for S1, S3, S5, S7
    // and for S2, S4, S6, S8, one group in the low bits of each byte.
    std::array<std::uint32_t, 32> m_subkeys{};
    Block m_iv{};
};

} // namespace qv
