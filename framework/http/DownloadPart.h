#pragma once
// A transfer's own temporary file beside its target, "<target>.<16 hex>.part".
// It is made new (never an existing name), held under an exclusive flock
// while the transfer lives, and either flushed and renamed over the target
// once complete or removed: a broken transfer never leaves a cut file under
// the real name, two transfers of one target never share a file, and none
// touches another's. A transfer that died with its process leaves its file
// unlocked; the next transfer of that target removes such leftovers once they
// are old enough that their maker cannot still be about to lock them. Its
// failures are thrown as platform::SystemFailure, whose text is the user's;
// the system's own words are logged.
#include "framework/platform/UniqueFd.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

class TDownloadPart {
public:
    // Leftovers younger than this are never removed.
    static constexpr std::chrono::minutes kLeftoverAge{10};

    // Removes the target's leftovers, then makes the file; throws
    // std::system_error when it cannot be made.
    explicit TDownloadPart(const std::string& target);
    // Removes the file unless it was placed.
    ~TDownloadPart();
    TDownloadPart(const TDownloadPart&) = delete;
    TDownloadPart& operator=(const TDownloadPart&) = delete;

    const std::string& Name() const { return name_; }
    int Fd() const { return fd_.get(); }
    // Empty again, for the next GET.
    void Truncate();
    // Writes the bytes at the end; throws std::system_error on failure.
    void Write(const char* data, size_t size);
    // What was written, read through the file's own descriptor (the lock
    // keeps name-based readers out): the first at most `limit` bytes, and
    // the CRC-32 of the whole. Both throw std::system_error on a read error.
    std::string Bytes(size_t limit) const;
    uint32_t Crc32() const;
    // The maker's servers answer a file they cannot give with a page of text
    // under status 200: what was written (up to the answer limit) when its
    // first 20 bytes hold "Error:", with its control characters escaped (it
    // is logged and shown on one line), else empty. Throws as Bytes does.
    std::string ErrorPage() const;
    // Flushes the file to disk, renames it over target and lets it go. A
    // folder in the target's place is kept: false, ec set.
    bool PlaceAs(const std::string& target, std::error_code& ec);
    // Removes the file and lets it go.
    void Remove();

    // The leftovers of dead transfers of target: unlocked, at least minAge old.
    // Removes them and returns their names.
    static std::vector<std::string> RemoveLeftovers(const std::string& target, std::chrono::seconds minAge);

private:
    template <class Fn>
    void ReadBlocks(size_t limit, Fn fn) const;

    std::string name_;
    platform::UniqueFd fd_;
    bool gone_ = false; // placed or removed: the name is no longer ours
};
