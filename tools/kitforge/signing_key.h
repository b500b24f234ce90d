#pragma once

#include <filesystem>
#include <memory>
#include <string>

typedef struct evp_pkey_st EVP_PKEY;

namespace valmora::kitforge {

std::string generateKeyFile(const std::filesystem::path& file);

// The private Ed25519 key an operator signs an update area's files.xml with.
class SigningKey {
  public:
    // Reads a PEM private key written by `generateKeyFile`. Refuses (std::runtime_error) a key
    // file that others than its owner may read or write, as a key that may have leaked, and any
    // key that is not Ed25519.
    static SigningKey load(const std::filesystem::path& file);

    // The key line the launcher is built with: base64 of the 32 raw public-key bytes.
    std::string publicKeyLine() const;
    // The 64-byte Ed25519 signature of `message`.
    std::string sign(const std::string& message) const;

  private:
    friend std::string generateKeyFile(const std::filesystem::path& file);
    explicit SigningKey(EVP_PKEY* key);
    std::shared_ptr<EVP_PKEY> key_;
};

// Generates a new key into `file` (PEM, mode 0600 from its creation on) and returns its public
// key line. Refuses (std::runtime_error) to replace an existing file: a lost key cannot sign
// for the launchers built with it.
std::string generateKeyFile(const std::filesystem::path& file);

}  // namespace valmora::kitforge
