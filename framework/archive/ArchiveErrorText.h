#pragma once
// The user's words for a failure libarchive reports. The library names an
// errno where the system failed (a full disk, a name too long), else only its
// error class with an English text of its own: the errno, or the class,
// decides the Russian text, and the library's text is for the log.
#include <string>

struct archive;

// The Russian reason of the handle's last failure. `encrypted`: the entry
// being read is encrypted, where a wrong password reads like damage.
std::string ArchiveErrorText(archive* a, bool encrypted = false);
// libarchive's own text of it, with the system's where it names an errno.
std::string ArchiveErrorOriginal(archive* a);
// Whether the last failure is the system's (an errno), not the library's
// judgement of what it read.
bool ArchiveErrorIsSystem(archive* a);
