#include "tests/support/ArchiveBuilder.h"

#include "tests/support/FileBytes.h"

#include <archive.h>
#include <archive_entry.h>
#include <stdexcept>

namespace testsupport {

std::string WriteArchive(const std::string& path, const std::vector<ArchiveEntry>& entries, const std::string& format) {
    archive* a = archive_write_new();
    if (format == "tar")
        archive_write_set_format_pax_restricted(a);
    else
        archive_write_set_format_zip(a);
    if (archive_write_open_filename(a, path.c_str()) != ARCHIVE_OK)
        throw std::runtime_error("cannot write " + path);
    for (const auto& en : entries) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, en.name.c_str());
        archive_entry_set_perm(e, static_cast<mode_t>(en.perm));
        switch (en.kind) {
        case ArchiveEntry::Kind::File:
            archive_entry_set_filetype(e, AE_IFREG);
            archive_entry_set_size(e, static_cast<la_int64_t>(en.content.size()));
            break;
        case ArchiveEntry::Kind::Directory:
            archive_entry_set_filetype(e, AE_IFDIR);
            break;
        case ArchiveEntry::Kind::Symlink:
            archive_entry_set_filetype(e, AE_IFLNK);
            archive_entry_set_symlink(e, en.content.c_str());
            break;
        case ArchiveEntry::Kind::Hardlink:
            archive_entry_set_filetype(e, AE_IFREG);
            archive_entry_set_hardlink(e, en.content.c_str());
            break;
        }
        archive_write_header(a, e);
        if (en.kind == ArchiveEntry::Kind::File)
            archive_write_data(a, en.content.data(), en.content.size());
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
    return ReadBytes(path);
}

} // namespace testsupport
