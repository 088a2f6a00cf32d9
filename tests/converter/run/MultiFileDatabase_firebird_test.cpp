// A database of several files on a private Firebird 3 server run as a
// service: one that goes on in a secondary file, one with a shadow. A copy
// of the primary file would still name the source's own files, so the
// pre-checks refuse such a database, naming its files, the space they ask
// for counts every file, and the unattended run touches none of them.
#include "converter/run/TDBConvertor.h"
#include "tests/converter/ConverterFixture.h"
#include "tests/support/DatabasePages.h"
#include "tests/support/FbKits.h"
#include "tests/support/FixtureDatabase.h"
#include "tests/support/InstalledFbService.h"
#include "tests/support/ScopedHttpSettings.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// How a database is made, and the files it names besides its primary one.
struct FilesCase {
    const char* name;
    std::function<void(const InstalledFbService& fb, const std::string& db, const std::string& dir)> make;
    std::vector<std::string> others; // relative to the database's folder
    std::string reason;              // with "<dir>" for the folder
};

void PrintTo(const FilesCase& c, std::ostream* os) { *os << c.name; }

const std::string kCannot = ". Программа работает только с БД из одного файла: копия основного файла ссылалась бы на "
                            "эти файлы исходной БД, и программы gfix и gbak открыли бы их на запись. ";

class MultiFileDatabase : public ConverterTest, public testing::WithParamInterface<FilesCase> {
protected:
    void SetUp() override {
        ConverterTest::SetUp();
        fb_ = std::make_unique<InstalledFbService>("Firebird_3_x64");
        CopyKit("firebird_3_client", Root() + "Tovan/Firebird");
        dir_ = Root() + "Базы данных/";
        fs::create_directories(dir_);
    }
    void TearDown() override {
        param_.reset();
        fb_.reset();
        ConverterTest::TearDown();
    }

    ScopedHttpSettings http_; // nothing is fetched from beyond the machine
    std::unique_ptr<InstalledFbService> fb_;
    std::string dir_;
};

std::string Replaced(std::string text, const std::string& dir) {
    for (size_t at = text.find("<dir>"); at != std::string::npos; at = text.find("<dir>", at + dir.size()))
        text.replace(at, 5, dir);
    return text;
}

} // namespace

TEST_P(MultiFileDatabase, IsRefusedNamingItsFilesAndNothingIsTouched) {
    const FilesCase& c = GetParam();
    const std::string db = dir_ + "Склад 1.fdb";
    c.make(*fb_, db, dir_);
    std::vector<std::string> files{db};
    for (const std::string& other : c.others)
        files.push_back(dir_ + other);
    std::vector<std::string> before;
    int64_t size = 0;
    for (const std::string& file : files) {
        ASSERT_TRUE(fs::exists(file)) << file;
        before.push_back(ReadBytes(file));
        size += static_cast<int64_t>(fs::file_size(file));
    }
    WriteList(Base("sklad", db, "127.0.0.1/" + std::to_string(fb_->port()), "WasLast=\"1\""));
    MakeParam();

    const std::string refusal = "Оптимизация БД (B/R) недоступна. \r\n" + Replaced(c.reason, dir_);
    {
        TDBConvertor convertor(nullptr, nullptr, nullptr);
        ASSERT_TRUE(rcParam->rDBWork->IsConnected());
        convertor.lIsReady = true;
        EXPECT_EQ(convertor.PreCheckFacts().fileSize, size);
        EXPECT_FALSE(convertor.CanDoConvert());
        EXPECT_EQ(convertor.cMsg, refusal);
    }
    EXPECT_FALSE(TDBConvertor::RunDoDBConvert());
    EXPECT_TRUE(LoggedText("Info: TDBConvertor.GetCanDoConvert: " + refusal));
    EXPECT_TRUE(Logged("Error: TDBConvertor.DoDBConvert: Оптимизация БД (B/R) остановлена."));
    EXPECT_TRUE(LoggedStarting("Info: TDBConvertor.DoDBConvert: 1.").empty());
    rcParam->Disconnet();
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_))
        names.push_back(dir_ + entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::vector<std::string> sorted = files;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(names, sorted);
    for (size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(DatabasePagesDiffer(before[i], ReadBytes(files[i])), "") << files[i];
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MultiFileDatabase,
    testing::Values(
        FilesCase{"ASecondaryFile",
                  [](const InstalledFbService& fb, const std::string& db, const std::string& dir) {
                      fb.Isql("set names utf8;\ncreate database '" + fb.Address(db) +
                              "' page_size 8192 default character set WIN1251 file '" + dir +
                              "Склад 1.fd2' starting at page 300;\n"
                              "create table goods (id integer, name varchar(200));\ncommit;\n"
                              "insert into goods select r.rdb$relation_id, r.rdb$relation_name from rdb$relations r;\n"
                              "commit;\n"
                              // Only a name: no part of the database while it is not locked for nbackup.
                              "alter database add difference file '" + dir + "Склад 1.delta';\ncommit;\n");
                  },
                  {"Склад 1.fd2"},
                  "БД <dir>Склад 1.fdb хранится не в одном файле: вторичный файл <dir>Склад 1.fd2" + kCannot +
                      "Сделайте БД однофайловой вручную: например, сохраните ее программой gbak и восстановите в "
                      "один файл. Затем повторите запуск. \r\n"},
        FilesCase{"AShadow",
                  [](const InstalledFbService& fb, const std::string& db, const std::string& dir) {
                      CopyFixtureDatabase(db);
                      fb.Isql("set names utf8;\nconnect '" + fb.Address(db) + "';\ncreate shadow 1 '" + dir +
                              "Склад 1.shd';\ncommit;\n");
                  },
                  {"Склад 1.shd"},
                  "БД <dir>Склад 1.fdb хранится не в одном файле: теневая копия (shadow) 1 в файле <dir>Склад "
                  "1.shd" +
                      kCannot +
                      "Удалите теневую копию командой DROP SHADOW 1 (после операции ее можно создать снова). Затем "
                      "повторите запуск. \r\n"}),
    [](const auto& info) { return std::string(info.param.name); });
