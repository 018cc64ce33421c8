/*
 * Seals a token with libsodium's secretbox under a key kept in a file, and writes it as marked
 * Base64 text. Protect makes the key file when there is none; Unprotect only reads it, since a new
 * key could not open an old text. Both report failure as empty text. The sealed bytes are laid out
 * as nonce, then authentication tag and ciphertext, and the two methods must agree on that order.
 */
#include "platform/TokenProtection.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sodium.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// Texts already stored are recognised by this prefix; if it changed, Unprotect would hand them
// back as if they were plain tokens.
constexpr std::string_view Marker = "vesk-protected:1:";
constexpr const char *KeyFileName = "/TokenKey";

bool MakeFolders(const std::string &folder)
{
    // mkdir -p with mode 0700 for the folders we create.
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        // The search starts at 1 to pass over the root. For "/a/b" the parts are "/a" and then,
        // with slash at npos, the whole "/a/b". A part that exists already is no failure.
        const std::string part = folder.substr(0, slash);
        if (!part.empty() && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
        if (slash == std::string::npos) {
            return true;
        }
    }
}

bool ReadExactly(int fd, unsigned char *data, size_t size)
{
    // read may deliver fewer bytes than asked for, so it is repeated until the key is full. End of
    // file before that means the file is too short and fails.
    size_t done = 0;
    while (done < size) {
        const ssize_t got = read(fd, data + done, size - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        done += static_cast<size_t>(got);
    }
    // The key file holds the key and nothing else.
    unsigned char extra;
    return read(fd, &extra, 1) == 0;
}

} // namespace

TokenProtector::TokenProtector(std::string keyFolder) : keyFolder(std::move(keyFolder)) {}

std::string TokenProtector::DefaultKeyFolder()
{
    const char *dataHome = std::getenv("XDG_DATA_HOME");
    // A relative path is passed over, because it would make the key's place depend on the working
    // directory.
    if (dataHome != nullptr && dataHome[0] == '/') {
        return std::string(dataHome) + "/VeskLive";
    }
    const char *home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
        return {};
    }
    return std::string(home) + "/.local/share/VeskLive";
}

bool TokenProtector::IsProtected(const std::string &text)
{
    return std::string_view(text).substr(0, Marker.size()) == Marker;
}

bool TokenProtector::ReadKey(unsigned char *key) const
{
    // With an empty folder the path would become "/TokenKey" in the root of the file system.
    if (keyFolder.empty()) {
        return false;
    }
    const int fd = open((keyFolder + KeyFileName).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool ok = ReadExactly(fd, key, crypto_secretbox_KEYBYTES);
    close(fd);
    return ok;
}

bool TokenProtector::ReadOrMakeKey(unsigned char *key) const
{
    if (ReadKey(key)) {
        return true;
    }
    if (keyFolder.empty() || !MakeFolders(keyFolder)) {
        return false;
    }
    const std::string path = keyFolder + KeyFileName;
    // O_EXCL keeps an existing key from being overwritten, which would make every text sealed with
    // it unreadable. An existing file of the wrong length therefore makes protection fail and is
    // not replaced.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        // Another process may have made it a moment ago.
        return errno == EEXIST && ReadKey(key);
    }
    randombytes_buf(key, crypto_secretbox_KEYBYTES);
    const bool written = write(fd, key, crypto_secretbox_KEYBYTES) == crypto_secretbox_KEYBYTES && fsync(fd) == 0;
    close(fd);
    if (!written) {
        // A partial file left behind would fail each later ReadKey and, through O_EXCL, also block
        // the making of a new key.
        unlink(path.c_str());
    }
    return written;
}

std::string TokenProtector::Protect(const std::string &token) const
{
    if (token.empty() || sodium_init() < 0) {
        return {};
    }
    unsigned char key[crypto_secretbox_KEYBYTES];
    if (!ReadOrMakeKey(key)) {
        return {};
    }
    // A token of 10 bytes needs 24 for the nonce, 16 for the tag and 10 for the ciphertext, 50 in
    // all.
    std::vector<unsigned char> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + token.size());
    unsigned char *nonce = sealed.data();
    // A nonce must not repeat under the same key, so each call draws a new one, and the same token
    // gives a different text each time.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char *>(token.data()),
                          token.size(), nonce, key);
    sodium_memzero(key, sizeof key);

    std::string text(sodium_base64_ENCODED_LEN(sealed.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), sealed.data(), sealed.size(), sodium_base64_VARIANT_ORIGINAL);
    // The encoded length includes the terminating NUL: 50 bytes give 68 characters in a buffer of
    // 69. The NUL is cut off here.
    text.resize(text.find('\0'));
    return std::string(Marker) + text;
}

std::string TokenProtector::Unprotect(const std::string &text) const
{
    if (!IsProtected(text)) {
        return text;
    }
    if (sodium_init() < 0) {
        return {};
    }
    const std::string_view encoded = std::string_view(text).substr(Marker.size());
    if (encoded.empty()) {
        return {}; // nothing sealed (and no buffer to decode into)
    }
    // Base64 decodes to fewer bytes than it has characters, so this size is enough.
    std::vector<unsigned char> sealed(encoded.size());
    size_t sealedSize = 0;
    // With no end pointer given, characters left over after the Base64 count as an error. The
    // minimum size keeps the two subtractions below from wrapping.
    if (sodium_base642bin(sealed.data(), sealed.size(), encoded.data(), encoded.size(), nullptr, &sealedSize, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        sealedSize < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
        return {};
    }
    unsigned char key[crypto_secretbox_KEYBYTES];
    if (!ReadKey(key)) {
        return {};
    }
    const unsigned char *nonce = sealed.data();
    const size_t cipherSize = sealedSize - crypto_secretbox_NONCEBYTES;
    std::string token(cipherSize - crypto_secretbox_MACBYTES, '\0');
    const int opened = crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(token.data()),
                                                  nonce + crypto_secretbox_NONCEBYTES, cipherSize, nonce, key);
    sodium_memzero(key, sizeof key);
    // Opening checks the tag, so a different key or a changed text ends here as empty text.
    return opened == 0 ? token : std::string();
}

} // namespace platform
