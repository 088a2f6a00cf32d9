/*
 * Renames a run's files without ever replacing an existing name, and words each outcome for the
 * summary and the log. To checks that the source exists, that the target is free and, for kRefuse,
 * that no other program holds the source; it then calls the Before hook and only then renames.
 * ToKept lets keptfile::Move look for a free kept name and calls the hook for each name it tries.
 * ToFree picks To or ToKept depending on whether the wanted name already exists. Every refusal
 * carries an empty name, so done() is false for it.
 */
#include "converter/run/RunRename.h"

#include "converter/run/KeptFile.h"
#include "converter/run/RunJournal.h"
#include "framework/platform/FileOps.h"
#include "framework/platform/FileShare.h"
#include "framework/system/T_File.h"
#include "framework/system/T_FileName.h"
#include "framework/text/Escape.h"

#include <system_error>

namespace runrename {

namespace {

using text::OneLine;

Outcome Done(const std::string& from, const std::string& to) {
    return {to, "Файл " + OneLine(from) + " переименован в " + OneLine(to)};
}

Outcome Refused(const std::string& from, const std::string& to, const std::string& why) {
    return {{}, "Ошибка переименования файла " + OneLine(from) + (to.empty() ? "" : " в " + OneLine(to)) + ": " + why};
}

const char* const kNotRecorded = "переименование не записано в журнал выполнения";

} // namespace

// The lambda keeps its own copy of from but refers to the journal, so the journal must outlive the
// returned Before.
Before Journalled(RunJournal& journal, const std::string& from) {
    return [&journal, from](const std::string& name) {
        return journal.Record(RunJournal::kRename, {{"from", from}, {"to", name}});
    };
}

// A missing source is reported before an occupied target, and the holder check only runs when both
// names are usable.
Outcome To(const std::string& from, const std::string& to, IfHeld ifHeld, const Before& before) {
    std::error_code ec;
    if (!platform::NameExists(from))
        ec = std::make_error_code(std::errc::no_such_file_or_directory);
    else if (platform::NameExists(to))
        ec = std::make_error_code(std::errc::file_exists);
    else if (ifHeld == IfHeld::kRefuse && platform::FileHeldByOther(from))
        return Refused(from, to, "файл " + T_File::HeldBy(from));
    if (ec)
        return Refused(from, to, keptfile::Reason(ec));
    // The hook runs only after every check has passed, so the journal records only renames that
    // are about to be tried; if it returns false, the file is left untouched.
    if (before && !before(to))
        return Refused(from, to, kNotRecorded);
    // A name put back stays in its folder: renamed, never copied.
    if (ifHeld == IfHeld::kRename ? !platform::RenameNoReplace(from, to, ec)
                                  : !platform::MoveFileNoReplace(from, to, ec))
        return Refused(from, to, keptfile::Reason(ec));
    return Done(from, to);
}

// tried keeps the last name offered to the hook, and recorded keeps the hook's last answer.
Outcome ToKept(const std::string& from, const std::string& basis, const Before& before) {
    std::string tried;
    bool recorded = true;
    std::error_code ec;
    const std::string kept = keptfile::Move(from, basis, ec, [&](const std::string& name) {
        tried = name;
        return recorded = !before || before(name);
    });
    if (!kept.empty())
        return Done(from, kept);
    // Refused before any name was tried (a file held): the name it would have had.
    const std::string why = !recorded                                       ? std::string(kNotRecorded)
                            : ec == std::errc::device_or_resource_busy ? "файл " + T_File::HeldBy(from)
                                                                       : keptfile::Reason(ec);
    // With no name tried, the message shows the name built from basis and the current backup
    // stamp.
    return Refused(from, tried.empty() ? keptfile::Name(basis, T_FileName::BackupStamp()) : tried, why);
}

Outcome ToFree(const std::string& from, const std::string& name, const Before& before) {
    return platform::NameExists(name) ? ToKept(from, name, before) : To(from, name, IfHeld::kRefuse, before);
}

} // namespace runrename
