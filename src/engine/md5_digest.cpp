/*
 * Computes MD5 digests with OpenSSL, reading files in kDigestPieceSize pieces into one buffer per
 * thread. md5OfFile opens a path and passes the stream to md5OfStream. digestClientFile reads the
 * same way but reports read errors and checks for a stop before each piece. digestToHex gives the
 * printable form.
 */
#include "md5_digest.h"

#include <openssl/md5.h>

#include <cerrno>
#include <memory>
#include <vector>

namespace valmora {

std::optional<Md5Digest> md5OfStream(std::FILE* file) {
    MD5_CTX context;
    if (MD5_Init(&context) != 1) {
        return std::nullopt;
    }
    if (std::fseek(file, 0, SEEK_SET) != 0) {
        std::clearerr(file);
    }
    // One buffer per thread: checkers run concurrently, each digesting its own files.
    thread_local std::vector<unsigned char> buffer(kDigestPieceSize);
    for (;;) {
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file);
        if (got == 0) {
            break;
        }
        if (MD5_Update(&context, buffer.data(), got) != 1) {
            return std::nullopt;
        }
    }
    Md5Digest digest{};
    if (MD5_Final(digest.data(), &context) != 1) {
        return std::nullopt;
    }
    return digest;
}

CheckedDigest digestClientFile(std::FILE* file, const std::function<bool()>& stopRequested) {
    CheckedDigest result;
    MD5_CTX context;
    // Unlike md5OfStream, a failed seek ends here with an empty digest, readError 0 and stopped
    // false.
    if (MD5_Init(&context) != 1 || std::fseek(file, 0, SEEK_SET) != 0) {
        return result;
    }
    thread_local std::vector<unsigned char> buffer(kDigestPieceSize);
    for (;;) {
        if (stopRequested()) {
            result.stopped = true;
            return result;
        }
        // Cleared so a stale error number is not reported; when fread leaves errno at 0, EIO is
        // reported instead.
        errno = 0;
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file);
        if (got == 0) {
            if (std::ferror(file)) {
                result.readError = errno != 0 ? errno : EIO;
                return result;
            }
            break;
        }
        if (MD5_Update(&context, buffer.data(), got) != 1) {
            // An MD5 failure leaves the digest empty with readError 0.
            return result;
        }
    }
    Md5Digest digest{};
    if (MD5_Final(digest.data(), &context) == 1) {
        result.digest = digest;
    }
    return result;
}

std::optional<Md5Digest> md5OfFile(const std::string& path) {
    // fclose runs on every return path.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                         &std::fclose);
    if (!file) {
        return std::nullopt;
    }
    return md5OfStream(file.get());
}

std::string digestToHex(const Md5Digest& digest) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(32);
    for (std::uint8_t byte : digest) {
        // High half first: byte 0xa7 gives 'a' then '7'.
        hex.push_back(kDigits[byte >> 4]);
        hex.push_back(kDigits[byte & 0x0f]);
    }
    return hex;
}

}  // namespace valmora
