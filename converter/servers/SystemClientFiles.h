#pragma once
// The files of the system-wide Firebird client: where they go, how two of
// them are judged to be the same, and how one is replaced. Programs that load
// the client by its bare name find it in the system folder (on Windows the
// 32-bit one, here the seeded library folder of the machine root).
#include <string>
#include <vector>

namespace fbkit {

inline constexpr const char* kMessageFile = "firebird.msg";

// The system folder with trailing delimiter: SystemRoot and, on Windows,
// "SysWOW64\" or "System32\".
std::string SystemFolder();

// The C runtime libraries the client of a major version needs beside it in
// the system folder; none on this platform.
std::vector<std::string> RuntimeLibraries(int major);

// The file's version as a number: its version text after `offset`
// characters, `parts` dotted numbers folded as value * multiplier + number
// with the multiplier growing a thousandfold per part (two parts:
// major * 1000 + minor). 0 for a missing file. Throws text::EConvertError
// when the text has fewer parts or a part is no number.
long long LibraryVersionValue(const std::string& file, int offset, int parts);

// 2, 3 or 4 when the file's size lies within 512 bytes of that version's
// message file; 0 otherwise and for a missing file.
int MessageFileClass(const std::string& file);

// How ReplaceInstalledFile treats the file it replaces.
struct ReplaceChoices {
    // A target another process holds (a loaded library, which may still be
    // renamed) goes to "<target>_tmp", replacing an older one; else such a
    // target is not replaced.
    bool moveHeldAside = false;
    // The target is kept for good under a time-stamped name, not deleted:
    // a library that is not ours.
    bool keepOld = false;
};

// Puts a copy of source where target is. The copy is made beside the target
// first, so a failed copy leaves the target as it was; the target waits
// under a name of its own (free when taken, never another file's) until
// its successor and the successor's record are in place, as `choices` say.
// The file's version travels with it: the target's record is removed
// before the target goes and the copy's written after it came, and when
// that cannot be written the target is put back with its own, or, where
// there was none, the copy goes with its record: a record never stays
// without its library. False when the target could not be replaced; then
// it is still there. why, when given, receives the reason of a failure in
// words.
bool ReplaceInstalledFile(const std::string& source, const std::string& target, ReplaceChoices choices,
                          std::string* why = nullptr);

// What a replace of target cut short by a kill left beside it, settled
// (each step logged): a copy that never moved in is removed; a target set
// aside goes back with its record where the target's name is empty, and is
// removed, its record first, where its successor is in place; a record set
// aside without its file is removed. Only names the replace makes are
// touched: another file beside the target stays as it is. ReplaceInstalledFile
// does it first; a check of what is installed does it before it looks.
void SettleInterruptedReplace(const std::string& target);

// Replaces target's content by source's as a whole (readers keep the old).
bool CopyOver(const std::string& source, const std::string& target);

} // namespace fbkit
