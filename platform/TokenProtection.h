#pragma once

#include <string>

namespace platform {

// Protects the login token with a key that only the current user can read, so a copied
// Credential file is useless elsewhere. The key (32 random bytes) lives in a file of mode 0600 in
// the key folder and is made on the first protection.
class TokenProtector {
public:
    explicit TokenProtector(std::string keyFolder);

    // $XDG_DATA_HOME/VeskLive, else ~/.local/share/VeskLive.
    static std::string DefaultKeyFolder();

    // The protected text form (marker prefix + Base64 of nonce and ciphertext). Empty text for an
    // empty token, and also when no key could be made: the token is then not stored at all.
    std::string Protect(const std::string &token) const;

    // A text without the marker is a plain token and is returned as it is; a protected text that
    // cannot be opened with this user's key gives empty text.
    std::string Unprotect(const std::string &text) const;

    static bool IsProtected(const std::string &text);

private:
    bool ReadKey(unsigned char *key) const;
    bool ReadOrMakeKey(unsigned char *key) const;

    std::string keyFolder;
};

} // namespace platform
