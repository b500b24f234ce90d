/*
 * Loads, creates and uses the Ed25519 key that signs files.xml, through OpenSSL's EVP interface.
 * load() and generateKeyFile() open and check the key file with POSIX calls before handing it to
 * OpenSSL's PEM reader or writer. The resulting EVP_PKEY is owned by a shared_ptr inside
 * SigningKey, and publicKeyLine() and sign() read it from there.
 */
#include "signing_key.h"

#include "manifest_signature.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace valmora::kitforge {
namespace {

using FilePointer = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// Reads errno when it is called, so it must be built right after the failing call, before anything
// else can change errno.
std::runtime_error fileError(const std::string& what, const std::filesystem::path& file) {
    return std::runtime_error(what + " " + file.string() + ": " + std::strerror(errno));
}

// Group and others may neither read nor write a private key.
constexpr mode_t kOpenToOthers = S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;

}  // namespace

// Takes ownership: EVP_PKEY_free runs when the last copy of the SigningKey goes away.
SigningKey::SigningKey(EVP_PKEY* key) : key_(key, &EVP_PKEY_free) {}

SigningKey SigningKey::load(const std::filesystem::path& file) {
    // The mode is later checked on this descriptor with fstat, so the file that is checked is the
    // file that is read.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw fileError("cannot open the signing key", file);
    }
    struct stat status {};
    // A folder, device or pipe is refused before OpenSSL reads from it.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        throw std::runtime_error(file.string() + ": the signing key is not a file");
    }
    if ((status.st_mode & kOpenToOthers) != 0) {
        ::close(fd);
        throw std::runtime_error(file.string() +
                                 ": the signing key is open to other users; make it readable by "
                                 "its owner only (chmod 600) and consider it leaked if others "
                                 "could read it");
    }
    // Once fdopen succeeds, the FILE owns the descriptor and fclose closes both; when it fails,
    // the descriptor is still open, hence the explicit close.
    const FilePointer in(::fdopen(fd, "rb"), &std::fclose);
    if (!in) {
        ::close(fd);
        throw fileError("cannot read the signing key", file);
    }
    EVP_PKEY* key = PEM_read_PrivateKey(in.get(), nullptr, nullptr, nullptr);
    // A key of any type that PEM can hold is read first, and anything but Ed25519 is refused here;
    // EVP_PKEY_free does nothing with null, which covers a failed read too.
    if (key == nullptr || EVP_PKEY_get_id(key) != EVP_PKEY_ED25519) {
        EVP_PKEY_free(key);
        throw std::runtime_error(file.string() + ": not an Ed25519 private key (PEM)");
    }
    return SigningKey(key);
}

std::string SigningKey::publicKeyLine() const {
    ManifestPublicKey raw{};
    // size goes in as the buffer's capacity and comes back as the count written; anything short of
    // a full buffer is refused.
    std::size_t size = raw.size();
    if (EVP_PKEY_get_raw_public_key(key_.get(), raw.data(), &size) != 1 || size != raw.size()) {
        throw std::runtime_error("cannot read the public half of the signing key");
    }
    return valmora::publicKeyLine(raw).toStdString();
}

std::string SigningKey::sign(const std::string& message) const {
    const std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(),
                                                                     &EVP_MD_CTX_free);
    // Ed25519 signs the whole message in one EVP_DigestSign call with no separate digest, hence
    // the null digest in the init; the fixed signature length is then checked against size.
    std::string signature(64, '\0');
    std::size_t size = signature.size();
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_.get()) != 1 ||
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                       reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()) != 1 ||
        size != signature.size()) {
        throw std::runtime_error("cannot sign files.xml");
    }
    return signature;
}

std::string generateKeyFile(const std::filesystem::path& file) {
    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key(
        EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free);
    if (!key) {
        throw std::runtime_error("cannot generate an Ed25519 key");
    }
    // Created with mode 0600 (the umask can only narrow it), never replacing a file or a link.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0) {
        // EEXIST means the name is taken, and it is reported as a refusal to replace the file
        // rather than as a system error.
        throw errno == EEXIST ? std::runtime_error(file.string() +
                                                   " exists already; kitforge does not replace "
                                                   "a signing key")
                              : fileError("cannot create", file);
    }
    FilePointer out(::fdopen(fd, "wb"), &std::fclose);
    if (!out) {
        ::close(fd);
        ::unlink(file.c_str());
        throw fileError("cannot write", file);
    }
    // fflush and then fsync put the key on disk before its public line is handed out, since
    // launchers get built with that line.
    const bool written =
        PEM_write_PrivateKey(out.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1 &&
        std::fflush(out.get()) == 0 && ::fsync(fd) == 0;
    // release() hands the FILE to an explicit fclose so its result can be checked; on any failure
    // the partly written key file is removed.
    if (!written || std::fclose(out.release()) != 0) {
        ::unlink(file.c_str());
        throw fileError("cannot write", file);
    }
    // The public line comes from the same code that serves loaded keys.
    return SigningKey(key.release()).publicKeyLine();
}

}  // namespace valmora::kitforge
