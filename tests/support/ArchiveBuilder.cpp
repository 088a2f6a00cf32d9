/*
 * Builds archives for tests through libarchive and damages zip bytes in place. WriteArchive sets
 * the format and options, opens the file, then writes each entry's header and, for a non-empty
 * file, its data. It closes the archive before reading the file back. Every call goes through one
 * check, so any result below ARCHIVE_OK, warnings included, throws with libarchive's message.
 * FlipInsideEntry works on the bytes alone, finding the entry through the zip's central directory.
 */
#include "tests/support/ArchiveBuilder.h"

#include "tests/support/FileBytes.h"

#include <archive.h>
#include <archive_entry.h>
#include <cstdint>
#include <memory>
#include <stdexcept>

namespace testsupport {

std::string WriteArchive(const std::string& path, const std::vector<ArchiveEntry>& entries, const std::string& format,
                         const std::string& options) {
    // A builder that dropped an entry quietly would let a test of a hostile
    // archive pass on an archive without the hostile entry.
    // Closed before it is freed: after a fatal error the free alone keeps the file open.
    const auto closeAndFree = [](archive* w) {
        archive_write_close(w);
        archive_write_free(w);
    };
    const std::unique_ptr<archive, decltype(closeAndFree)> a(archive_write_new(), closeAndFree);
    const auto check = [&a, &path](la_ssize_t rc, const std::string& what) {
        // archive_write_data returns a byte count, so only results below ARCHIVE_OK fail; a
        // missing error text is shown as "?".
        if (rc < ARCHIVE_OK) {
            const char* error = archive_error_string(a.get());
            throw std::runtime_error("cannot write " + what + " into " + path + ": " + (error ? error : "?"));
        }
    };
    // tar is written as restricted pax; any name other than tar or zip throws before a file is
    // opened.
    if (format == "tar")
        check(archive_write_set_format_pax_restricted(a.get()), "the format");
    else if (format == "zip")
        check(archive_write_set_format_zip(a.get()), "the format");
    else
        throw std::invalid_argument("no archive format " + format);
    if (!options.empty())
        check(archive_write_set_options(a.get(), options.c_str()), "the options " + options);
    check(archive_write_open_filename(a.get(), path.c_str()), "the archive");
    for (const auto& en : entries) {
        // Each entry gets its own object, freed at the end of its iteration once its header and
        // data are written.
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
            // A hard link is written as a regular-file header that names content as its target;
            // its size stays 0, so no data follows it.
            archive_entry_set_filetype(e.get(), AE_IFREG);
            archive_entry_set_hardlink(e.get(), en.content.c_str());
            break;
        }
        check(archive_write_header(a.get(), e.get()), en.name);
        if (en.kind == ArchiveEntry::Kind::File && !en.content.empty())
            check(archive_write_data(a.get(), en.content.data(), en.content.size()), en.name);
    }
    // Closed here so that a failure while finishing the file is thrown rather than lost in the
    // deleter.
    check(archive_write_close(a.get()), "the archive");
    return ReadBytes(path);
}

std::string FlipInsideEntry(std::string zip, const std::string& entry, size_t count) {
    // Reads bytes (up to four) little-endian at offset at; zip.at throws std::out_of_range past
    // the end.
    const auto le = [&zip](size_t at, int bytes) {
        uint32_t v = 0;
        for (int i = bytes - 1; i >= 0; --i)
            v = (v << 8) | static_cast<uint8_t>(zip.at(at + static_cast<size_t>(i)));
        return static_cast<size_t>(v);
    };
    // The central directory's record of the entry: sizes and where its local header is.
    for (size_t at = zip.find("PK\1\2"); at != std::string::npos; at = zip.find("PK\1\2", at + 4)) {
        // In a central directory record, the name length is at 28 and the name starts at 46. Only
        // the first record whose name equals entry exactly is used.
        if (zip.compare(at + 46, le(at + 28, 2), entry) != 0 || le(at + 28, 2) != entry.size())
            continue;
        // Compressed size at 20 and local header offset at 42, each four bytes.
        const size_t stored = le(at + 20, 4);
        const size_t local = le(at + 42, 4);
        if (stored < count)
            throw std::invalid_argument(entry + " holds fewer than " + std::to_string(count) + " bytes");
        // Data begins after the local header's 30 fixed bytes, its name and its extra field, whose
        // lengths sit at 26 and 28.
        const size_t data = local + 30 + le(local + 26, 2) + le(local + 28, 2);
        // The run is centred: with stored 10 and count 4 it starts at data+3 and inverts bytes 3
        // to 6.
        for (size_t i = data + (stored - count) / 2, end = i + count; i < end; ++i)
            zip.at(i) = static_cast<char>(~zip[i]);
        return zip;
    }
    throw std::invalid_argument("no entry " + entry + " in the archive");
}

} // namespace testsupport
