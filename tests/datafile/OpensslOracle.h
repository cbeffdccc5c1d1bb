#pragma once

// OpenSSL as an independent oracle for the cipher tests. DES lives in
// OpenSSL 3's legacy provider, which is loaded once beside the default one.

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace qv::test {

inline void loadLegacyProvider() {
    static const bool loaded = [] {
        return OSSL_PROVIDER_load(nullptr, "legacy") != nullptr &&
               OSSL_PROVIDER_load(nullptr, "default") != nullptr;
    }();
    if (!loaded) throw std::runtime_error("OpenSSL legacy provider not available");
}

// DES-CBC without padding; the data length must be a multiple of 8.
inline std::vector<std::uint8_t> opensslDesCbc(bool encrypt, const std::array<std::uint8_t, 8>& key,
                                               const std::array<std::uint8_t, 8>& iv,
                                               const std::vector<std::uint8_t>& in) {
    loadLegacyProvider();
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "DES-CBC", nullptr);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    std::vector<std::uint8_t> out(in.size() + 8);
    int len = 0, tail = 0;
    const bool ok = cipher && ctx &&
                    EVP_CipherInit_ex2(ctx, cipher, key.data(), iv.data(), encrypt ? 1 : 0, nullptr) &&
                    EVP_CIPHER_CTX_set_padding(ctx, 0) &&
                    EVP_CipherUpdate(ctx, out.data(), &len, in.data(), static_cast<int>(in.size())) &&
                    EVP_CipherFinal_ex(ctx, out.data() + len, &tail);
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(cipher);
    if (!ok) throw std::runtime_error("OpenSSL DES-CBC failed");
    out.resize(len + tail);
    return out;
}

inline std::array<std::uint8_t, 16> opensslMd5(const std::vector<std::uint8_t>& in) {
    std::array<std::uint8_t, 16> out{};
    unsigned int n = 0;
    if (!EVP_Digest(in.data(), in.size(), out.data(), &n, EVP_md5(), nullptr) || n != 16)
        throw std::runtime_error("OpenSSL MD5 failed");
    return out;
}

} // namespace qv::test
