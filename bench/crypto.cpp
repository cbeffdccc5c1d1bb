#include "datafile/Des.h"
#include "datafile/Md5.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cstdlib>
#include <vector>

// Our DES and MD5 against OpenSSL's on the same buffers: one enciphered data
// file (257 pages of 256 bytes and the 16-byte digest) deciphered in CBC
// mode, and the digest of its image. Each iteration sets the key up afresh,
// as a load does.
namespace {

constexpr std::size_t kFileSize = 257 * 256 + 16;
constexpr std::uint8_t kKey[8] = {'B', 'e', 'n', 'c', 'h', 'K', 'e', 'y'};
constexpr std::uint8_t kIv[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};

std::vector<std::uint8_t> fileBuffer() {
    std::vector<std::uint8_t> v(kFileSize);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<std::uint8_t>(i * 131 + (i >> 8));
    return v;
}

void BM_DesCbcDecrypt_Quorivantel(benchmark::State& state) {
    auto buffer = fileBuffer();
    for (auto _ : state) {
        qv::Des des;
        des.Key(QString::fromLatin1(reinterpret_cast<const char*>(kKey), 8));
        des.setInitialChainingValue({kIv[0], kIv[1], kIv[2], kIv[3], kIv[4], kIv[5], kIv[6], kIv[7]});
        des.DecryptByte(std::span<std::uint8_t>(buffer));
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
}
BENCHMARK(BM_DesCbcDecrypt_Quorivantel);

void BM_DesCbcDecrypt_OpenSSL(benchmark::State& state) {
    if (!OSSL_PROVIDER_load(nullptr, "legacy") || !OSSL_PROVIDER_load(nullptr, "default")) {
        state.SkipWithError("OpenSSL legacy provider not available");
        return;
    }
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "DES-CBC", nullptr);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    auto buffer = fileBuffer();
    int len = 0;
    for (auto _ : state) {
        if (!EVP_DecryptInit_ex2(ctx, cipher, kKey, kIv, nullptr) || !EVP_CIPHER_CTX_set_padding(ctx, 0) ||
            !EVP_DecryptUpdate(ctx, buffer.data(), &len, buffer.data(), static_cast<int>(buffer.size()))) {
            state.SkipWithError("OpenSSL DES-CBC failed");
            break;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(cipher);
    state.SetBytesProcessed(state.iterations() * kFileSize);
}
BENCHMARK(BM_DesCbcDecrypt_OpenSSL);

void BM_Md5Image_Quorivantel(benchmark::State& state) {
    const auto buffer = fileBuffer();
    for (auto _ : state) {
        qv::Md5 md5;
        md5.MD5Init();
        md5.MD5Update(buffer.size() - 16, buffer);
        md5.MD5Final();
        benchmark::DoNotOptimize(md5.RegisterA());
    }
    state.SetBytesProcessed(state.iterations() * (kFileSize - 16));
}
BENCHMARK(BM_Md5Image_Quorivantel);

void BM_Md5Image_OpenSSL(benchmark::State& state) {
    const auto buffer = fileBuffer();
    unsigned char digest[16];
    unsigned int n = 0;
    for (auto _ : state) {
        EVP_Digest(buffer.data(), buffer.size() - 16, digest, &n, EVP_md5(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * (kFileSize - 16));
}
BENCHMARK(BM_Md5Image_OpenSSL);

} // namespace

BENCHMARK_MAIN();
