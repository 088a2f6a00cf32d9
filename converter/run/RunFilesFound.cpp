#include "converter/run/RunFilesFound.h"

#include "converter/run/InterruptedSummary.h"
#include "converter/run/RunJournalAdvice.h"
#include "framework/db/FbDatabaseHeader.h"
#include "framework/log/FuncsLog.h"
#include "framework/platform/FileOps.h"
#include "framework/platform/Processes.h"
#include "framework/platform/SystemErrorText.h"
#include "framework/system/T_File.h"
#include "framework/system/T_FileName.h"
#include "framework/text/Escape.h"

#include <charconv>

namespace runfiles {

namespace {

using text::OneLine;

const std::string kHead = interrupted::kLogHead;

// Why the file under the source's name cannot be told for the new database or the source.
std::string UndecidedText(const std::string& source, const std::string& reason) {
    return "Не удалось определить, новая или исходная БД в файле " + OneLine(source) + ": " + reason;
}

// The rule of the journals that name the placed file by device, inode and
// size. Device and inode stay with the rename; a database only grows while
// it is served, never shrinks. A device's number holds only within a boot
// (disks, volumes and btrfs subvolumes may be numbered anew by the next
// one), while the inode of a file in that folder stays: after a power
// failure the inode and the size alone tell the new database from the
// source.
Placing PlacedByFile(const RunJournalData& data, const RunJournalAction& place, std::string& why) {
    const RunJournalRun& r = data.run;
    auto number = [](const std::string& text, auto& value) {
        return !text.empty() && std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc();
    };
    uint64_t device = 0, inode = 0;
    int64_t size = 0;
    if (!number(place.Field("device"), device) || !number(place.Field("inode"), inode) ||
        !number(place.Field("size"), size)) {
        why = UndecidedText(r.source, "журнал не говорит, по каким признакам узнать новую БД");
        return Placing::kUndecided;
    }
    platform::FileIdentity now;
    std::error_code ec;
    if (!platform::IdentifyFile(r.source, now, ec)) {
        why = UndecidedText(r.source, platform::SystemErrorText(ec));
        return Placing::kUndecided;
    }
    const bool sameBoot = !r.boot.empty() && r.boot == platform::BootId();
    if ((!sameBoot || device == now.device) && inode == now.inode && now.size >= size)
        return Placing::kNew;
    WriteLog("Info: " + kHead + "В файле " + OneLine(r.source) +
             " не новая БД: это другой файл, чем тот, что был поставлен на место исходной");
    return Placing::kSource;
}

} // namespace

// A file moved back there (by the final step, whose undo record was lost, or
// by hand) or a copy of the source put over it (which keeps its inode, and
// may be larger) is not the new database. A copy of the new database is. A
// file whose header cannot be read is not guessed at.
Placing Placed(const RunJournalData& data, std::string& why) {
    const RunJournalRun& r = data.run;
    const RunJournalAction* place = data.Last(RunJournal::kPlace);
    if (place == nullptr || data.Has(RunJournal::kPlaceUndone) || T_File::FileExists(r.fresh) ||
        !T_File::FileExists(r.source))
        return Placing::kSource;
    const std::string recorded = place->Field("database");
    if (recorded.empty())
        return PlacedByFile(data, *place, why);
    fb::DatabaseHeader now;
    std::string error;
    if (!fb::ReadDatabaseHeader(r.source, now, error)) {
        WriteLog("Warning: " + kHead + error);
        why = UndecidedText(r.source, error);
        return Placing::kUndecided;
    }
    if (now.Identity() == recorded)
        return Placing::kNew;
    WriteLog("Info: " + kHead + "В файле " + OneLine(r.source) + " не новая БД: БД создана " + now.Identity() +
             ", новая БД создана " + recorded);
    return Placing::kSource;
}

std::string UndecidedLines(const RunJournalData& data) {
    const RunJournalRun& r = data.run;
    std::string lines = "Операция уже ставила новую БД на место исходной: в файле " + OneLine(r.source) +
                        " может быть как новая БД, так и исходная\r\n";
    if (!r.renamed.empty() && T_File::FileExists(r.renamed))
        lines += "В файле " + OneLine(r.renamed) + " может быть исходная БД\r\n";
    if (!r.bad.empty() && T_File::FileExists(r.bad))
        lines += "В файле " + OneLine(r.bad) + " может быть новая БД\r\n";
    lines += "Файлы оставлены как есть. Определите по дате создания БД (gstat -h), какая БД в каком файле: под "
             "именем " + OneLine(r.source) + " должна остаться одна из них, другую сохраните под другим именем\r\n";
    if (const std::string servers = journaladvice::ServersOfEitherEnding(data); !servers.empty())
        lines += "Службы серверов Firebird оставлены как есть. " + servers;
    return lines;
}

std::string FilesGone(const RunJournalData& data, const std::string& journalFile) {
    const RunJournalRun& r = data.run;
    if (r.source.empty())
        return "В журнале " + OneLine(journalFile) + " не указан файл БД";
    if (T_File::FileExists(r.source) || (!r.renamed.empty() && T_File::FileExists(r.renamed)))
        return {};
    return "Файлы БД прерванной операции не найдены в папке " + OneLine(T_FileName::ExtractFileFolder(r.source)) +
           ", завершить ее при запуске нельзя";
}

std::string WhereTheFilesAre(const RunJournalRun& r) {
    std::string lines;
    if (r.source.empty())
        lines += "Имя файла БД в журнале не найдено: верните исходной БД ее имя (операция переименовывает ее, "
                 "добавляя к имени \"_\")\r\n";
    else if (T_File::FileExists(r.source)) {
        lines += "Файл БД " + OneLine(r.source) + " на месте\r\n";
        // Whether the run had put the new database there is not known.
        if (!r.renamed.empty() && T_File::FileExists(r.renamed))
            lines += "В файле " + OneLine(r.renamed) +
                     " может быть исходная БД (операция добавляет \"_\" к ее имени), а в файле " + OneLine(r.source) +
                     " новая: определите по дате создания БД (gstat -h), какая БД в каком "
                     "файле\r\n";
    } else if (!r.renamed.empty() && T_File::FileExists(r.renamed))
        lines += "Исходная БД находится в файле " + OneLine(r.renamed) + ": переименуйте его в " + OneLine(r.source) +
                 "\r\n";
    else if (!r.renamed.empty())
        lines += "БД была в файле " + OneLine(r.source) + ", операция переименовывает его в " + OneLine(r.renamed) +
                 ", но нет ни того, ни другого файла: если БД перенесена, проверьте, что программы работают с ней "
                 "на новом месте, иначе найдите исходную БД и верните ей имя " + OneLine(r.source) + "\r\n";
    else
        lines += "Файл БД " + OneLine(r.source) + " не найден: найдите исходную БД и верните ей это имя\r\n";
    return lines;
}

std::string WentTo(const RunJournalData& data, const std::string& file) {
    const std::string now = journaladvice::NameNow(data, file);
    return now != file && T_File::FileExists(now) ? now : std::string();
}

bool MadeTheBadName(const RunJournalData& data) {
    return data.Has(RunJournal::kPlace) || journaladvice::SourceRenamed(data);
}

} // namespace runfiles
