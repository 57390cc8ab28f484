/*
 * Reads the verified list the program left in the swap folder and checks each waiting file against
 * it. readOwnVerifiedList opens the list without following links, requires a regular file of this
 * user no larger than the limit, and parses it into names and 32-byte digests. matchesVerified
 * hashes a candidate through the descriptor it checked with fstat, then uses lstat to confirm that
 * the name still leads to that same file.
 */
#include "VerifiedList.h"

#include "SwapFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sodium.h>

#include <cerrno>
#include <ostream>

namespace upswap {

namespace {

// Two hex digits per digest byte: 2 * 32 = 64.
constexpr std::size_t hashHexDigits = 2 * crypto_hash_sha256_BYTES;
// A list longer than 1 MiB (1 << 20 bytes) is refused, not parsed.
constexpr off_t largestList = 1 << 20;

// Only lower-case digits count; 'A' gives -1, which rejects the whole line.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Two digits per byte, high digit first: "a5" becomes 10 * 16 + 5 = 165. A bad digit stops at once
// and returns false.
bool fromHex(const std::string &hex, std::string &bytes)
{
    bytes.clear();
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        const int high = hexValue(hex[i]);
        const int low = hexValue(hex[i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes += static_cast<char>(high * 16 + low);
    }
    return true;
}

// Hands every piece read from fd to take until the end; take returns false to stop with a failure.
template <typename Take> bool readPieces(int fd, Take take)
{
    unsigned char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is retried rather than taken as a failure.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        if (!take(buffer, std::size_t(got)))
            return false;
    }
}

bool readAll(int fd, std::string &text, off_t limit)
{
    return readPieces(fd, [&](const unsigned char *piece, std::size_t size) {
        text.append(reinterpret_cast<const char *>(piece), size);
        // The test follows the append, so a file of exactly the limit passes, and reading stops
        // with the first piece that takes the text past it.
        return off_t(text.size()) <= limit;
    });
}

bool sha256Of(int fd, std::string &digest)
{
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    const bool read = readPieces(fd, [&](const unsigned char *piece, std::size_t size) {
        crypto_hash_sha256_update(&state, piece, static_cast<unsigned long long>(size));
        return true;
    });
    if (!read)
        return false;
    unsigned char out[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state, out);
    digest.assign(reinterpret_cast<const char *>(out), sizeof out);
    return true;
}

} // namespace

std::vector<VerifiedEntry> parseVerifiedList(const std::string &text)
{
    std::vector<VerifiedEntry> entries;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(from, end - from);
        // When the last line has no line break, end + 1 passes the text's size and ends the loop.
        from = end + 1;
        // A line needs 64 digits, a blank at index 64 and at least one name character, so lines of
        // 65 characters or fewer are skipped.
        if (line.size() <= hashHexDigits + 1 || line[hashHexDigits] != ' ')
            continue;
        VerifiedEntry entry;
        entry.name = line.substr(hashHexDigits + 1);
        // Names with a slash, "." and ".." are dropped, so folder + name stays inside the folder.
        if (!fromHex(line.substr(0, hashHexDigits), entry.sha256) || entry.name.find('/') != std::string::npos ||
            entry.name == "." || entry.name == "..")
            continue;
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<VerifiedEntry> readOwnVerifiedList()
{
    const std::string folder = ownFolder();
    if (folder.empty())
        return {};
    const int fd = ::open((folder + verifiedListName).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string text;
    struct stat info {};
    const bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
                    readAll(fd, text, largestList);
    ::close(fd);
    return ok ? parseVerifiedList(text) : std::vector<VerifiedEntry>{};
}

bool matchesVerified(const std::string &path, const VerifiedEntry &entry, std::ostream &log)
{
    // Hashing needs sodium_init to succeed; a repeated call returns 1, which passes the test.
    if (sodium_init() < 0)
        return false;
    // O_NOFOLLOW makes a link fail to open; O_NONBLOCK keeps a FIFO under that name from blocking
    // the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        log << "Upgrader3: " << path << " is missing or not a plain file; it was not put in place.\n";
        return false;
    }
    struct stat info {};
    std::string digest;
    // A link count of one means no other name leads to this file.
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && info.st_nlink == 1;
    if (!ok)
        log << "Upgrader3: " << path << " is not a plain file of this user; it was not put in place.\n";
    ok = ok && sha256Of(fd, digest);
    if (ok && digest != entry.sha256) {
        log << "Upgrader3: " << path << " is not the file that was downloaded; it was not put in place.\n";
        ok = false;
    }
    // Still the same file under that name once read.
    struct stat named {};
    // Equal device and inode show that no other file was renamed onto the name while it was
    // hashed.
    ok = ok && ::lstat(path.c_str(), &named) == 0 && named.st_dev == info.st_dev && named.st_ino == info.st_ino;
    ::close(fd);
    return ok;
}

bool folderOpenToOthers(const std::string &folder)
{
    struct stat info {};
    // An empty folder means the current one; a failing stat counts as open, like a group or other
    // write bit.
    return ::stat(folder.empty() ? "." : folder.c_str(), &info) != 0 || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

} // namespace upswap
