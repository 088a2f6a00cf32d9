#pragma once
// Writes archives entry by entry, names taken as given, so tests can build
// both the kits they serve and hostile archives that try to leave the folder.
#include <string>
#include <vector>

namespace testsupport {

struct ArchiveEntry {
    enum class Kind { File, Directory, Symlink, Hardlink };
    Kind kind = Kind::File;
    std::string name;
    std::string content; // file content, or the link's target
    int perm = 0644;
};

inline ArchiveEntry FileEntry(std::string name, std::string content) {
    return {ArchiveEntry::Kind::File, std::move(name), std::move(content), 0644};
}
inline ArchiveEntry SymlinkEntry(std::string name, std::string target) {
    return {ArchiveEntry::Kind::Symlink, std::move(name), std::move(target), 0777};
}
inline ArchiveEntry HardlinkEntry(std::string name, std::string target) {
    return {ArchiveEntry::Kind::Hardlink, std::move(name), std::move(target), 0644};
}

// format: "zip" or "tar"; options: the writer's options, e.g.
// "zip:compression=store". Returns the archive's bytes.
std::string WriteArchive(const std::string& path, const std::vector<ArchiveEntry>& entries,
                         const std::string& format = "zip", const std::string& options = "");

// The zip's bytes with count bytes inverted in the middle of the stored data
// of the entry named entry (found through the central directory), as a
// damaged disk or transfer would leave them before the checksum was made.
std::string FlipInsideEntry(std::string zip, const std::string& entry, size_t count);

} // namespace testsupport
