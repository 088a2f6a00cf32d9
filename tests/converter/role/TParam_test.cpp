// The tool's state at start-up: parameters and the INI file, the source from
// the database list, the role files, the temporary folder, the firewall
// rule, the department identifier.
#include "converter/run/UnattendedRun.h"
#include "converter/servers/AdminCredentials.h"
#include "tests/converter/ConverterFixture.h"

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Adds only the path of the INI file, which the tests read back to see exactly what a start wrote
// there.
class TParamTest : public ConverterTest {
protected:
    // programDir is joined with no separator, so it must already end in one, as the "Temp/" check
    // further down also assumes.
    std::string IniFile() const { return layout_.programDir + "dbconvertor.ini"; }
};

} // namespace

// Without an alias the last active database is taken, and the INI file
// written at that start keeps its alias for every later start.
TEST_F(TParamTest, TheIniFileIsWrittenOnceWithTheAliasOfThatStart) {
    // The list marks "main" as last active through WasLast, and no alias is given, so that
    // database is the one taken.
    WriteList(Base("main", "/d/main.fdb", "", "WasLast=\"1\"") + Base("other", "/d/other.fdb"));
    // The value carries spaces and quotes around it; FirebirdNum still reads "3", so both are
    // stripped before the value is kept and written.
    TParam& first = MakeParam({"FirebirdNum= \"3\" "});
    EXPECT_EQ(first.AliasBase(), "main");
    EXPECT_EQ(first.FirebirdNum(), "3");
    const std::string ini = testsupport::ReadBytes(IniFile());
    // The expected bytes fix the layout: CRLF line ends, a comment line before each key, and empty
    // values for the keys this start was not given.
    EXPECT_EQ(ini, "//Алиас \"Исходной\" БД в списке из tovan.xml. По умолчанию берется последняя активная БД\r\n"
                   "AliasBase=main\r\n"
                   "//Версия Firebird для новой базы данных при конвертировании. По умолчанию совпадает с версией "
                   "\"Исходной\" БД\r\n"
                   "FirebirdNum=3\r\n"
                   "//Номер подразделения в БД PC (client_dep_params.id). Используется для отправки отчета в PC. По "
                   "умолчанию отчет не отправляется.\r\n"
                   "CLIENT_DEP_ID=\r\n"
                   "//Задержка в секундах перед выполнением основной части программы. Используется для остановки "
                   "SyncRecv перед обработкой БД. По умолчанию 0.\r\n"
                   "timeout=\r\n");

    // WasLast now points at "other", yet "main" is taken: the INI file from the first start names
    // it, and its bytes compare equal, so it was not rewritten.
    WriteList(Base("main", "/d/main.fdb") + Base("other", "/d/other.fdb", "", "WasLast=\"1\""));
    TParam& second = MakeParam();
    EXPECT_EQ(second.AliasBase(), "main");
    EXPECT_EQ(second.DBWorkFile, "/d/main.fdb");
    EXPECT_EQ(testsupport::ReadBytes(IniFile()), ini);
}

// An alias of the list that carries a line break and a setting is no part of
// the INI file written at the first start: a later start converts to the
// version nobody asked for otherwise.
TEST_F(TParamTest, AnAliasCannotAddASettingToTheIniFile) {
    // The character references decode to CR LF, as the alias read back shows; written as is, the
    // alias would put a line "FirebirdNum=4" into the INI file.
    WriteList(Base("Склад&#13;&#10;FirebirdNum=4", "/d/main.fdb", "", "WasLast=\"1\""));
    TParam& first = MakeParam();
    EXPECT_EQ(first.AliasBase(), "Склад\r\nFirebirdNum=4");
    EXPECT_EQ(first.FirebirdNum(), "");
    // The alias goes into the file as an empty value instead, and exactly one warning names the
    // parameter that was left out.
    EXPECT_TRUE(testsupport::ReadBytes(IniFile()).find("\r\nAliasBase=\r\n") != std::string::npos);
    EXPECT_EQ(LoggedStarting("Warning: T_Param.SaveToFile: Значение параметра AliasBase не записано в файл ").size(),
              1u);

    // This start reads the empty alias and falls back to the last active database, so neither it
    // nor the new role gets a version.
    TParam& second = MakeParam();
    EXPECT_EQ(second.FirebirdNum(), "");
    EXPECT_EQ(second.rDBFix->FBVerNum, "");
    EXPECT_EQ(second.DBWorkFile, "/d/main.fdb");
}

TEST_F(TParamTest, RolesGetTheFilesAndConnectionDataOfTheSource) {
    WriteList(Base("main", "/d/Склад 1.fdb", "srv/3051", "WasLast=\"1\""));
    // "MAIN" matches "main", so aliases are compared without regard to case, and the list's
    // spelling is the one kept.
    TParam& p = MakeParam({"AliasBase=\"MAIN\""});
    EXPECT_EQ(p.AliasBase(), "main");
    EXPECT_EQ(p.DBWorkHost, "127.0.0.1");
    EXPECT_EQ(p.DBWorkPort, "3051");
    EXPECT_EQ(p.DBWorkFBVerNum, "3.0");
    EXPECT_EQ(p.DBWorkUserName, "SYSDBA");
    EXPECT_EQ(p.DBWorkPassword, admin::plumtrees());
    // Each role file puts its suffix before ".fdb"; the space and the Cyrillic letters of the name
    // pass through unchanged.
    EXPECT_EQ(p.DBMainFile, "/d/Склад 1_.fdb");
    EXPECT_EQ(p.DBCloneFile, "/d/Склад 1_clone.fdb");
    EXPECT_EQ(p.DBFixFile, "/d/Склад 1_fix.fdb");
    EXPECT_EQ(p.DBExtFile, p.DBMainFile);

    // One row per role: the caption, file, port and version it should carry after start-up.
    struct {
        TDBSysInfo* role;
        const char* caption;
        std::string file, port, version;
    } roles[] = {{p.rDBWork.get(), "Исходная", p.DBWorkFile, "3051", "3.0"},
                 {p.rDBMain.get(), "Переименованная", p.DBMainFile, "3051", "3.0"},
                 {p.rDBClone.get(), "Копия", p.DBCloneFile, "3051", "3.0"},
                 {p.rDBFix.get(), "Новая", p.DBFixFile, "", ""}, // no Firebird service on this machine
                 {p.rDBExt.get(), "Эталонная", p.DBMainFile, "3051", "3.0"},
                 {p.rDBDep.get(), "Подразделение", "", "3051", "3.0"}};
    // Each EXPECT streams the caption, so a failure names the role it belongs to.
    for (const auto& r : roles) {
        EXPECT_EQ(r.role->Caption, r.caption);
        EXPECT_EQ(r.role->DBFile, r.file) << r.caption;
        EXPECT_EQ(r.role->Port, r.port) << r.caption;
        EXPECT_EQ(r.role->FBVerNum, r.version) << r.caption;
        EXPECT_EQ(r.role->Host, "127.0.0.1") << r.caption;
        // No role is bound to a Firebird server at start-up; a server is only chosen by the run's
        // first step.
        EXPECT_EQ(r.role->Firebird, nullptr) << r.caption;
    }
    // The temporary folder is created at start-up, not merely named.
    EXPECT_TRUE(fs::is_directory(p.cPathTmp));
    EXPECT_EQ(p.cPathTmp, layout_.programDir + "Temp/");
}

TEST(TParamRoleFile, SuffixGoesBeforeTheExtension) {
    using S = platform::PathStyle;
    // In Windows style the backslashes are left alone and only the stem of the last part gets the
    // suffix.
    EXPECT_EQ(TParam::RoleFile("D:\\Data\\base.fdb", "_", S::Windows), "D:\\Data\\base_.fdb");
    EXPECT_EQ(TParam::RoleFile("D:\\Data\\base.fdb", "_clone", S::Windows), "D:\\Data\\base_clone.fdb");
    EXPECT_EQ(TParam::RoleFile("D:\\Data\\base.fdb", "_fix", S::Windows), "D:\\Data\\base_fix.fdb");
    // A name with no extension gets the suffix at its end; an empty name stays empty rather than
    // turning into the suffix alone.
    EXPECT_EQ(TParam::RoleFile("/data/base", "_clone"), "/data/base_clone");
    EXPECT_EQ(TParam::RoleFile("", "_"), "");
}

// No list is written, so loading fails: the error is logged and every role file stays empty.
TEST_F(TParamTest, WithoutADatabaseListNoSourceIsTaken) {
    TParam& p = MakeParam();
    EXPECT_EQ(p.DBWorkFile, "");
    EXPECT_EQ(p.DBWorkPort, "");
    EXPECT_EQ(p.DBMainFile, "");
    EXPECT_EQ(p.rDBFix->DBFile, "");
    EXPECT_TRUE(Logged("Error: TParam.Create: Ошибка при загрузке: " + ListFile()));
    // Queued lines: synchronous ones of the same moment may come between them.
    EXPECT_TRUE(Logged(std::string(72, '*')));
    // The version text sits between the fixed opening and the closing "  ***", so the test checks
    // only those two ends.
    const auto banner = LoggedStarting("*** ЗАПУСК ПРОГРАММЫ  dbconvertor  версия: ");
    ASSERT_EQ(banner.size(), 1u);
    EXPECT_TRUE(banner[0].ends_with("  ***")) << banner[0];
}

// The first start finds no rule and adds one with the fixture's executable as the program.
TEST_F(TParamTest, TheFirewallRuleIsAddedWhenNoneIsRegistered) {
    MakeParam();
    const std::string added = "Info: TParam.CheckFirewall: Добавлено разрешение Allow dbconvertor на скачивание "
                              "файлов: netsh advfirewall firewall add rule name=\"Allow dbconvertor\" dir=in "
                              "action=allow program=\"" +
                              layout_.executable + "\"";
    EXPECT_EQ(LoggedStarting("Info: TParam.CheckFirewall: "), std::vector<std::string>{added});
    // A second start logs no further CheckFirebird info line, so the rule registered by the first
    // one is found and not added again.
    MakeParam();
    EXPECT_EQ(LoggedStarting("Info: TParam.CheckFirewall: ").size(), 1u);
}

// The administrator password is a setting that reaches neither the INI file nor the log.
TEST_F(TParamTest, ThePasswordStaysOutOfTheIniFileAndTheLog) {
    // The password is handed in through the ISC_PASSWORD environment variable, and it reaches both
    // the parameters and the source role.
    const char* secret = "Secr3t-Pw-4-test";
    ::setenv("ISC_PASSWORD", secret, 1);
    WriteList(Base("main", "/d/main.fdb", "", "WasLast=\"1\""));
    TParam& p = MakeParam();
    EXPECT_EQ(p.DBWorkPassword, secret);
    EXPECT_EQ(p.rDBWork->Password, secret);
    // The parameters are destroyed before the checks, so anything they write on the way out is
    // covered as well.
    param_.reset();
    ::unsetenv("ISC_PASSWORD");
    EXPECT_EQ(testsupport::ReadBytes(IniFile()).find(secret), std::string::npos);
    for (const std::string& m : Messages())
        EXPECT_EQ(m.find(secret), std::string::npos) << m;
}

TEST_F(TParamTest, TheDepartmentIdentifierComesFromTheKeepersSettings) {
    // With no keeper settings file the identifier stays empty and the search says the file was not
    // found.
    MakeParam();
    EXPECT_EQ(rcParam->DEP_GUID, "");
    EXPECT_TRUE(Logged("Search DepGUID, TovanKeeper.ini file not found"));

    const std::string settings = root_.path() + "/Tovan/TovanKeeper.ini";
    // Only the [Main] section counts: its key is matched whatever its case and with spaces around
    // "=", while LastGUID under [Other] is ignored.
    testsupport::WriteBytes(settings, "[Other]\r\nLastGUID=wrong\r\n[Main]\r\nlastguid = {A1B2}\r\n");
    MakeParam();
    EXPECT_EQ(rcParam->DEP_GUID, "{A1B2}");
    EXPECT_TRUE(Logged("Search DepGUID (from file " + settings + "), ini guid={A1B2}"));
}

// Values that cannot be read are named with where they were given; the INI
// file written at that start does not keep them.
TEST_F(TParamTest, ValuesThatCannotBeReadAreNamedWithWhereTheyWereGiven) {
    WriteList(Base("main", "/d/main.fdb", "", "WasLast=\"1\""));
    // Both values come from the command line, so the refusal names each of them with "(в командной
    // строке)", in the order FirebirdNum, timeout.
    TParam& first = MakeParam({"FirebirdNum= \"v4\" ", "timeout=2147484"});
    EXPECT_EQ(unattended::RefusalOfValues(first),
              "Операция не начата. \r\n"
              "Значение \"v4\" параметра FirebirdNum (в командной строке) не читается: версия Firebird должна "
              "начинаться с цифры (например, 3 или 4). \r\n"
              "Значение \"2147484\" параметра timeout (в командной строке) не читается: задержка задается целым "
              "числом секунд от 0 до 2147483. \r\n"
              "Исправьте значение и повторите запуск. \r\n");
    const std::string ini = testsupport::ReadBytes(IniFile());
    // Neither refused value is written to the INI file; both keys are left empty there.
    EXPECT_NE(ini.find("\r\nFirebirdNum=\r\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("\r\ntimeout=\r\n"), std::string::npos) << ini;

    // The INI file now holds two bad values, but timeout=30 on the command line takes their place
    // for timeout, so only FirebirdNum is refused, named with the file's path.
    testsupport::WriteBytes(IniFile(), "AliasBase=main\r\nFirebirdNum=Firebird 4\r\ntimeout=abc\r\n");
    TParam& second = MakeParam({"timeout=30"});
    EXPECT_EQ(unattended::RefusalOfValues(second),
              "Операция не начата. \r\n"
              "Значение \"Firebird 4\" параметра FirebirdNum (в файле " +
                  IniFile() +
                  ") не читается: версия Firebird должна начинаться с цифры (например, 3 или 4). \r\n"
                  "Исправьте значение и повторите запуск. \r\n");

    // Values that read give an empty refusal, so an unattended run may go on.
    EXPECT_EQ(unattended::RefusalOfValues(MakeParam({"FirebirdNum=4", "timeout=0"})), "");
}

// Arguments an unattended run does not know are each named in a warning, with
// those it knows: a mistyped name would otherwise change nothing unseen.
TEST_F(TParamTest, ArgumentsTheProgramDoesNotKnowAreWarnedOf) {
    WriteList(Base("Склад", "/d/main.fdb", "", "WasLast=\"1\""));
    // "/run" is the known key in another case; "timeout=" is known even though empty; "/RUN=1" is
    // refused because the key takes no value; the line break in the last one is logged escaped.
    TParam& p = MakeParam({"/run", "Alias=Касса", "timeout=", "/RUN=1", "Firebird\nNum=4"});
    const std::string known =
        " программе неизвестен и не использован (известны AliasBase, FirebirdNum, CLIENT_DEP_ID, timeout, "
        "/i=<файл настроек> и ключ /RUN)";
    const std::vector<std::string> expected = {"Параметр командной строки Alias=Касса" + known,
                                               "Параметр командной строки /RUN=1" + known,
                                               "Параметр командной строки Firebird\\nNum=4" + known};
    // The warnings keep the order in which the arguments were given.
    EXPECT_EQ(p.ArgumentWarnings, expected);
    std::vector<std::string> logged;
    for (const std::string& w : expected)
        logged.push_back("Warning: TParam.Create: " + w);
    EXPECT_EQ(LoggedStarting("Warning: TParam.Create: Параметр командной строки "), logged);
    // Unknown arguments change nothing, so the last active database is still taken.
    EXPECT_EQ(p.DBWorkFile, "/d/main.fdb");
    EXPECT_TRUE(MakeParam({"/RUN", "AliasBase=Склад"}).ArgumentWarnings.empty());
    // The window's Qt takes options of its own.
    EXPECT_TRUE(MakeParam({"-platform", "offscreen"}).ArgumentWarnings.empty());
}

// An alias that names no database of the list is named with those that do,
// and with where it was given: the INI file keeps the alias of the first start.
TEST_F(TParamTest, AnAliasNotInTheListIsNamedWithTheAliasesThereAre) {
    // The second alias decodes to a line break, which the reason shows escaped as \n;
    // "Бухгалтерия" carries the port part "/x".
    const std::string list = Base("Склад", "/d/main.fdb", "", "WasLast=\"1\"") + Base("Склад&#10;2", "/d/two.fdb") +
                             Base("Бухгалтерия", "/d/b.fdb", "/x");
    struct Case {
        const char* name;
        std::string list;
        std::string ini; // empty: none
        std::vector<std::string> args;
        std::string reason;
    } cases[] = {
        {"OnTheCommandLine", list, "", {"AliasBase=\"Касса\""},
         "БД не выбрана: в списке баз данных tovan.xml нет БД с алиасом \"Касса\" (параметр AliasBase в командной "
         "строке). В списке есть: \"Склад\", \"Склад\\n2\", \"Бухгалтерия\"."},
        {"InTheIniFile", list, "AliasBase=Кас\tса\r\n", {},
         "БД не выбрана: в списке баз данных tovan.xml нет БД с алиасом \"Кас\tса\" (параметр AliasBase в файле " +
             IniFile() + "). В списке есть: \"Склад\", \"Склад\\n2\", \"Бухгалтерия\"."},
        {"AnEmptyList", "", "", {"AliasBase=Касса"},
         "БД не выбрана: в списке баз данных tovan.xml нет БД с алиасом \"Касса\" (параметр AliasBase в командной "
         "строке). В списке нет ни одной БД."},
        // The plain cases keep the pre-checks' own words.
        {"TheAliasIsThereWithAPortThatIsNone", list, "", {"AliasBase=бухгалтерия"}, ""},
        {"NoAliasNoneLastActive", Base("Склад", "/d/main.fdb"), "", {}, ""},
        {"TheAliasIsThere", list, "", {"AliasBase=склад"}, ""},
    };
    // The INI file is removed before each case, so an alias written by an earlier case cannot
    // carry into the next one.
    for (const Case& c : cases) {
        WriteList(c.list);
        std::filesystem::remove(IniFile());
        if (!c.ini.empty())
            testsupport::WriteBytes(IniFile(), c.ini);
        TParam& p = MakeParam(c.args);
        // The plain cases expect an empty reason, since the pre-checks report those in their own
        // words.
        EXPECT_EQ(p.NoSourceReason, c.reason) << c.name;
    }
}
