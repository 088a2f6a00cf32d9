/*
 * Builds the advice an administrator gets for a run journal that no start can complete for now:
 * whether the run's files can be reached, where the source and the new database sit according to
 * the journal's renames, and which Firebird service must serve the old port. FilesAway picks the
 * case from what exists on disk, and MissingFolder turns that case into lines ending with CR LF.
 * To choose one of three descriptions of the source, MissingFolder uses SourceRenamed, Placed and
 * NameNow, and then appends ServersOfEitherEnding. Both server texts rest on SwapServices, which
 * reads the service names and the old port from the last place action.
 */
#include "converter/run/RunJournalAdvice.h"

#include "converter/servers/FirebirdConf.h"
#include "framework/platform/FileOps.h"
#include "framework/system/T_FileName.h"
#include "framework/text/Escape.h"

#include <vector>

namespace journaladvice {

namespace {

// Only the file name with its extension is quoted, because MissingFolder names the folder once, at
// the head of its lines.
std::string Quoted(const std::string& file) {
    return "\"" + text::OneLine(T_FileName::ExtractFileNameExt(file)) + "\"";
}

} // namespace

// Follows one file through the renames in journal order. For example, with file S and renames
// S→S_, then S→S_2 (S_ was taken), then S_2→K: the first sets was=S and now=S_; the second matches
// was, so now=S_2; the third matches now, so the result is K. A later rename of some other file to
// S sets both back to S, and following starts again from there.
std::string NameNow(const RunJournalData& data, const std::string& file) {
    // A rename is recorded before it is tried: one recorded again from the
    // same name (its first name was taken meanwhile, or it failed) stands
    // for the one made.
    std::string now = file, was = file;
    // A rename with no target moved nothing, so it is skipped.
    for (const RunJournalAction& a : data.actions) {
        if (a.action != RunJournal::kRename || a.Field("to").empty())
            continue;
        if (a.Field("from") == now) {
            was = now;
            now = a.Field("to");
        } else if (a.Field("from") == was && was != now) {
            now = a.Field("to");
        } else if (a.Field("to") == file) {
            now = was = file; // a file of an earlier run left the name first, this run's came
        }
    }
    return now;
}

// The second half depends on markedComplete: a journal marked complete is only deleted at the next
// start, while any other journal makes the next start complete the operation again.
std::string NotRemoved(const std::string& why, bool markedComplete) {
    return why + ". Удалите журнал вручную" +
           (markedComplete ? ": программа при следующем запуске только удалит его"
                           : ": иначе программа при следующем запуске завершит операцию снова");
}

// A recorded placement counts only while no undo of it is recorded.
bool Placed(const RunJournalData& data) {
    return data.Has(RunJournal::kPlace) && !data.Has(RunJournal::kPlaceUndone);
}

// Only a rename away from the source's own name counts; renames of its "_" name further on do not.
bool SourceRenamed(const RunJournalData& data) {
    for (const RunJournalAction& a : data.actions)
        if (a.action == RunJournal::kRename && a.Field("from") == data.run.source)
            return true;
    return false;
}

// The checks run in order: with no source the result is kNo; a missing folder gives kFolder; any
// one existing file gives kNo; otherwise the result is kFiles. For example, a folder that is
// present but holds none of the names, as an empty mount point does, gives kFiles.
Away FilesAway(const RunJournalData& data) {
    const RunJournalRun& r = data.run;
    if (r.source.empty())
        return Away::kNo;
    if (!platform::NameExists(T_FileName::ExtractFileFolder(r.source)))
        return Away::kFolder;
    // Every rename and copy target is added as well, so a file that was already moved on still
    // counts as present.
    std::vector<std::string> files = {r.source, r.renamed, r.fresh, r.clone};
    for (const RunJournalAction& a : data.actions)
        if (a.action == RunJournal::kRename || a.action == RunJournal::kCopy)
            files.push_back(a.Field("to"));
    // Empty names are skipped, because a run that never made a copy or a fresh file leaves those
    // names blank.
    for (const std::string& file : files)
        if (!file.empty() && platform::NameExists(file))
            return Away::kNo;
    return Away::kFiles;
}

// The away argument only switches the wording between a missing folder and missing files; the
// folder name is taken from the source either way.
std::string MissingFolder(const RunJournalData& data, const std::string& journalFile, Away away) {
    const RunJournalRun& r = data.run;
    const std::string folder = text::OneLine(T_FileName::ExtractFileFolder(r.source));
    const bool folderAway = away == Away::kFolder;
    std::string lines =
        folderAway ? "Папка " + folder +
                         " недоступна. Если это диск, который еще не подключен, подключите его: программа завершит "
                         "операцию при следующем запуске\r\n"
                   : "Файлы БД прерванной операции не найдены в папке " + folder +
                         ". Вероятно, это диск, который еще не подключен: подключите его, программа завершит "
                         "операцию при следующем запуске\r\n";
    lines += folderAway ? "Если папка перенесена или переименована, " : "Если файлы БД перенесены намеренно, ";
    const std::string in = folderAway ? " в ней" : "";
    // The source was never renamed, so it still carries its own name.
    if (!SourceRenamed(data)) {
        lines += "исходная БД осталась" + in + " в файле " + Quoted(r.source);
    } else if (!Placed(data)) {
        lines += "исходная БД находится" + in + " в файле " + Quoted(NameNow(data, r.source)) +
                 " (операция добавила \"_\" к ее имени): верните ему имя " + Quoted(r.source);
    } else {
        lines += "исходная БД находится" + in + " в файле " + Quoted(NameNow(data, r.source)) +
                 " (операция добавила \"_\" к ее имени), а в файле " + Quoted(r.source) +
                 " новая БД (если его нет, новая БД в файле " + Quoted(r.fresh) +
                 "): под именем " + Quoted(r.source) + " должна остаться одна из них";
    }
    lines += ". Укажите программам новое место БД и переименуйте журнал " + text::OneLine(journalFile) +
             (folderAway ? ": пока он на месте, программа ждет папку и новая операция не начнется\r\n"
                         : ": пока он на месте, программа ждет файлы БД и новая операция не начнется\r\n");
    // ServersOfEitherEnding adds nothing when SwapServices declines, so an optimisation gets no
    // line about services.
    return lines + ServersOfEitherEnding(data);
}

namespace {

// The swap's two services and the old port, when a conversion had placed the
// new database; false for an optimisation or a run that did not place.
bool SwapServices(const RunJournalData& data, std::string& oldService, std::string& newService, std::string& port) {
    const RunJournalRun& r = data.run;
    const RunJournalAction* place = data.Last(RunJournal::kPlace);
    // Equal versions mean an optimisation; a placement that was never recorded, or was undone,
    // left the servers where they were.
    if (r.fbNumOld == r.fbNumNew || place == nullptr || data.Has(RunJournal::kPlaceUndone))
        return false;
    // With no service name recorded, the server is named by its major version instead.
    auto named = [](const std::string& service, int fbNum) {
        return service.empty() ? "сервера Firebird " + std::to_string(fbNum) : text::OneLine(service);
    };
    oldService = named(place->Field("oldService"), r.fbNumOld);
    newService = named(place->Field("newService"), r.fbNumNew);
    // The old port is taken from the placement record and passed through PortOrDefault, so an
    // empty port reads as the default.
    port = text::OneLine(fbconf::PortOrDefault(place->Field("portOld")));
    return true;
}

} // namespace

std::string ServersOfEitherEnding(const RunJournalData& data) {
    std::string oldService, newService, port;
    if (!SwapServices(data, oldService, newService, port))
        return {};
    return "Если на месте новая БД, на порту " + port + " должна работать служба " + newService + ", а служба " +
           oldService + " быть отключена; если исходная, на порту " + port + " должна работать служба " +
           oldService + "\r\n";
}

// newInPlace decides which service the one line asks to be running on the port.
std::string ServersOfEnding(const RunJournalData& data, bool newInPlace) {
    std::string oldService, newService, port;
    if (!SwapServices(data, oldService, newService, port))
        return {};
    return newInPlace ? "На месте новая БД: на порту " + port + " должна работать служба " + newService +
                            ", а служба " + oldService + " быть отключена\r\n"
                      : "На месте исходная БД: на порту " + port + " должна работать служба " + oldService + "\r\n";
}

} // namespace journaladvice
