#pragma once
// The renames of a run's database files, for the run's final step and for
// the start that completes an interrupted run alike: never replacing a name,
// each recorded in the journal before it is made (before), with its outcome
// in the words of the summary and the log.
//
// A file moved aside (the source to its "_" name, the new database to its
// place) is refused while another program holds it, as Windows refuses it.
// A name put back only restores what was there: a holder never stops it.
#include <functional>
#include <string>

class RunJournal;

namespace runrename {

enum class IfHeld { kRefuse, kRename };

// Runs before a rename to the name is tried; False stops it (the journal
// could not record it).
using Before = std::function<bool(const std::string& name)>;

struct Outcome {
    std::string name; // the name the file went to; empty when it stayed
    // "Файл A переименован в B", or why not: "Ошибка переименования файла A
    // в B: <why>"; paths on one line.
    std::string text;
    bool done() const { return !name.empty(); }
};

// The journal records a rename from the file to each name before it is tried.
Before Journalled(RunJournal& journal, const std::string& from);

// Renames from to the name.
Outcome To(const std::string& from, const std::string& to, IfHeld ifHeld, const Before& before = {});
// Renames from to the first free kept name of basis (keptfile).
Outcome ToKept(const std::string& from, const std::string& basis, const Before& before = {});
// Renames from to the name when it is free, else to a free kept name of it.
Outcome ToFree(const std::string& from, const std::string& name, const Before& before = {});

} // namespace runrename
