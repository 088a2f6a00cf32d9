// The files of a database besides its primary one. A database may go on in
// secondary files (CREATE DATABASE ... FILE ... STARTING AT) and keep
// shadows (CREATE SHADOW); its header and RDB$FILES name them by their full
// paths. A copy of the primary file still names the source's own files, so
// a tool that opens the copy would open those for writing: the run refuses
// such a database, and the space it asks for counts every file. The names
// are read as their bytes and decoded here, so that one name the
// connection's character set lacks never drops the others.
#include "converter/role/TDBSysInfo.h"

#include "framework/db/TmpQuery.h"
#include "framework/log/FuncsLog.h"
#include "framework/text/Escape.h"
#include "framework/text/Unicode.h"

#include <filesystem>

namespace {

// The name of an nbackup difference file (flag 32) stands there too: that
// file holds no part of a database that is not locked for a backup.
constexpr const char* kFilesSql =
    "select cast(RDB$FILE_NAME as varchar(1020) character set octets) as FILE_NAME, "
    "coalesce(RDB$SHADOW_NUMBER, 0) as SHADOW from RDB$FILES "
    "where bin_and(coalesce(RDB$FILE_FLAGS, 0), 32) = 0 "
    "order by 2, RDB$FILE_SEQUENCE ";

} // namespace

bool TDBSysInfo::LoadOtherFiles() {
    OtherFiles.clear();
    if (!IsConnected())
        return true;
    std::vector<TDBOtherFile> files;
    try {
        const auto dataSet = GiveMeResultSet_(kFilesSql, {}, ConDB->RdTr());
        for (dataSet->First(); !dataSet->Eof(); dataSet->Next()) {
            TDBOtherFile other;
            other.file = text::ValidUtf8(dataSet->FieldByName("FILE_NAME").toString());
            other.shadow = static_cast<int>(FieldAsInt64(dataSet->FieldByName("SHADOW")));
            std::error_code ec;
            const auto size = std::filesystem::file_size(other.file, ec);
            other.size = ec ? kNotLoaded : static_cast<int64_t>(size);
            files.push_back(std::move(other));
        }
    } catch (const std::exception& e) {
        WriteLog("Warning: TDBSysInfo.LoadOtherFiles: Не удалось прочитать список файлов БД " + RoleText() +
                 " (RDB$FILES): " + text::OneLine(e.what()));
        return false;
    }
    for (const TDBOtherFile& other : files)
        WriteLog("Info: TDBSysInfo.LoadOtherFiles: БД " + RoleText() + ": " +
                 (other.shadow == 0 ? std::string("вторичный файл ")
                                    : "файл теневой копии (shadow) " + std::to_string(other.shadow) + " ") +
                 text::OneLine(other.file));
    OtherFiles = std::move(files);
    return true;
}

int64_t TDBSysInfo::AllFilesSize() const {
    if (FileSize < 0)
        return FileSize;
    int64_t size = FileSize;
    for (const TDBOtherFile& other : OtherFiles)
        if (other.size > 0)
            size += other.size;
    return size;
}
