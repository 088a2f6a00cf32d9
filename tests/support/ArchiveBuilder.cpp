#include "tests/support/ArchiveBuilder.h"

#include "tests/support/FileBytes.h"

#include <archive.h>
#include <archive_entry.h>
#include <memory>
#include <stdexcept>

namespace testsupport {

std::string WriteArchive(const std::string& path, const std::vector<ArchiveEntry>& entries, const std::string& format) {
    // A builder that dropped an entry quietly would let a test of a hostile
    // archive pass on an archive without the hostile entry.
    // Closed before it is freed: after a fatal error the free alone keeps the file open.
    const auto closeAndFree = [](archive* w) {
        archive_write_close(w);
        archive_write_free(w);
    };
    const std::unique_ptr<archive, decltype(closeAndFree)> a(archive_write_new(), closeAndFree);
    const auto check = [&a, &path](la_ssize_t rc, const std::string& what) {
        if (rc < ARCHIVE_OK) {
            const char* error = archive_error_string(a.get());
            throw std::runtime_error("cannot write " + what + " into " + path + ": " + (error ? error : "?"));
        }
    };
    if (format == "tar")
        check(archive_write_set_format_pax_restricted(a.get()), "the format");
    else if (format == "zip")
        check(archive_write_set_format_zip(a.get()), "the format");
    else
        throw std::invalid_argument("no archive format " + format);
    check(archive_write_open_filename(a.get(), path.c_str()), "the archive");
    for (const auto& en : entries) {
        const std::unique_ptr<archive_entry, decltype(&archive_entry_free)> e(archive_entry_new(), archive_entry_free);
        archive_entry_set_pathname(e.get(), en.name.c_str());
        archive_entry_set_perm(e.get(), static_cast<mode_t>(en.perm));
        switch (en.kind) {
        case ArchiveEntry::Kind::File:
            archive_entry_set_filetype(e.get(), AE_IFREG);
            archive_entry_set_size(e.get(), static_cast<la_int64_t>(en.content.size()));
            break;
        case ArchiveEntry::Kind::Directory:
            archive_entry_set_filetype(e.get(), AE_IFDIR);
            break;
        case ArchiveEntry::Kind::Symlink:
            archive_entry_set_filetype(e.get(), AE_IFLNK);
            archive_entry_set_symlink(e.get(), en.content.c_str());
            break;
        case ArchiveEntry::Kind::Hardlink:
            archive_entry_set_filetype(e.get(), AE_IFREG);
            archive_entry_set_hardlink(e.get(), en.content.c_str());
            break;
        }
        check(archive_write_header(a.get(), e.get()), en.name);
        if (en.kind == ArchiveEntry::Kind::File && !en.content.empty())
            check(archive_write_data(a.get(), en.content.data(), en.content.size()), en.name);
    }
    check(archive_write_close(a.get()), "the archive");
    return ReadBytes(path);
}

} // namespace testsupport
