#pragma once
// What the administrator is told to do by hand about a run's journal that no
// start can complete for now: where each database of the run is, by the
// journal, and which server must serve which port. Shared by the start-up
// completion (InterruptedRun) and a run refused because the journal is there
// (RunJournal::Begin), so both say the same.
#include "converter/run/RunJournal.h"

#include <string>

namespace journaladvice {

// A journal that cannot be removed (why: RunJournal::LastError), and what
// the next start does with it: only removes it when it was marked complete,
// else completes the run again.
std::string NotRemoved(const std::string& why, bool markedComplete);

// The run had put the new database under the source's name (and did not
// take that back).
bool Placed(const RunJournalData& data);
// The run had renamed the source (its "_" name).
bool SourceRenamed(const RunJournalData& data);
// The name the journal's renames took the file under that name to last (the
// name itself when they did not move it): the source to its "_" name and on
// to its kept name, the new database to "_bad".
std::string NameNow(const RunJournalData& data, const std::string& file);

// Where the run's files are not: its database's folder is not there, or it
// is there without any of the run's files (the source, its "_" name, the
// new database, the copy, a name it renamed or copied a file to), as an
// empty mount point of a disk not mounted
// yet is. Either may come back; kNo also when nothing names the database.
enum class Away { kNo, kFolder, kFiles };
Away FilesAway(const RunJournalData& data);

// The run's files are away (not kNo): a disk not mounted yet, or the folder
// or the files moved for good. Lines ending with CR LF: the first case waits
// for the next start; for the second, where the source and the new database
// are (under their names of the run) and what to do, the journal's own name
// included.
std::string MissingFolder(const RunJournalData& data, const std::string& journalFile, Away away);

// For a conversion that had placed the new database: which server must run on
// the old port in either ending. One line ending with CR LF; empty for an
// optimisation or a run that did not place.
std::string ServersOfEitherEnding(const RunJournalData& data);
// The same for the ending known: the new database in place, or the source.
std::string ServersOfEnding(const RunJournalData& data, bool newInPlace);

} // namespace journaladvice
