#pragma once
// What the files of an interrupted run are, told from the journal and the
// files that are there now: whether the new database or the source is under
// the source's name, where a renamed file went, what is gone, and what to
// tell the administrator about files that no start can settle.
#include "converter/run/RunJournal.h"

#include <string>

namespace runfiles {

// What is under the source's name once the final step had placed the new
// database: the source, the new database, or what cannot be told.
enum class Placing { kSource, kNew, kUndecided };

// Only the database the final step recorded counts, told by its header (a
// journal of the previous version: by the file's device, inode and size).
// kUndecided with the reason in why.
Placing Placed(const RunJournalData& data, std::string& why);
// What may be where, and what to check and do by hand, when kUndecided.
std::string UndecidedLines(const RunJournalData& data);

// Why the run cannot be completed at this start or any later one: nothing
// names its database, or its folder holds some of its files but neither the
// database nor its renamed file (moved or removed by hand); empty when it
// can (or may, later).
std::string FilesGone(const RunJournalData& data, const std::string& journalFile);
// Where the journal says the database is, by the files there now (summary
// lines, each ending with CR LF).
std::string WhereTheFilesAre(const RunJournalRun& r);

// The name the journal's renames took the file to last, when a file is
// there now; empty otherwise (also when the file never moved).
std::string WentTo(const RunJournalData& data, const std::string& file);
// A file under the "_bad" name is this run's new database: an earlier run's
// went to a kept name before the source was renamed.
bool MadeTheBadName(const RunJournalData& data);

} // namespace runfiles
