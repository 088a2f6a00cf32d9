#pragma once
// What the administrator is told to do by hand about a run's journal that no
// start can complete for now: where each database of the run is, by the
// journal, and which server must serve which port. Shared by the start-up
// completion (InterruptedRun) and a run refused because the journal is there
// (RunJournal::Begin), so both say the same.
#include "converter/run/RunJournal.h"

#include <string>

namespace journaladvice {

// The run had put the new database under the source's name (and did not
// take that back).
bool Placed(const RunJournalData& data);
// The run had renamed the source (its "_" name).
bool SourceRenamed(const RunJournalData& data);

// The database's folder is not there: a disk not mounted yet, or the folder
// moved or renamed for good. Lines ending with CR LF: the first case waits
// for the next start; for the second, where the source and the new database
// are inside the moved folder (under their names of the run) and what to do,
// the journal's own name included.
std::string MissingFolder(const RunJournalData& data, const std::string& journalFile);

// For a conversion that had placed the new database: which server must run on
// the old port in either ending. One line ending with CR LF; empty for an
// optimisation or a run that did not place.
std::string ServersOfEitherEnding(const RunJournalData& data);

} // namespace journaladvice
