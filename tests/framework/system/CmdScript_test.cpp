#include "framework/system/CmdScript.h"

#include "framework/text/CodePage.h"

#include <gtest/gtest.h>

TEST(CmdScript, ShFormQuotesEveryArgumentAndKeepsSecretsOutOfTheText) {
    CmdScript s;
    s.Add(CmdCommand{{"gfix", "-v", "/db/it's.fdb"}}.Env("ISC_PASSWORD", "secret").Stderr("gfix_v.log"));
    s.AddPipe({CmdCommand{{"gbak", "-b", "a", "stdout"}}, CmdCommand{{"gbak", "-c", "stdin", "b"}}.Stdout("r.log")});
    EXPECT_EQ(s.ToSh(),
              "#!/bin/sh\n"
              "# Exit statuses go to fd 3 as \"<command number> <status>\".\n"
              "{ true >&3; } 2>/dev/null || exec 3>/dev/null\n"
              "# fd 4 reaches its end when the program that started this file is gone;\n"
              "# the whole process group then goes with it.\n"
              "dbc_life=\n"
              "if [ \"${DBC_LIFE_LINE-}\" = 4 ] && { true <&4; } 2>/dev/null; then\n"
              "  { read -r dbc_line <&4; kill -KILL 0; } 3>&- & dbc_life=$!\n"
              "fi\n"
              "unset DBC_LIFE_LINE\n"
              "dbc_e1_ISC_PASSWORD=$DBC_ENV_1_ISC_PASSWORD; unset DBC_ENV_1_ISC_PASSWORD\n"
              "ISC_PASSWORD=\"$dbc_e1_ISC_PASSWORD\" 'gfix' '-v' '/db/it'\\''s.fdb' 2>'gfix_v.log' 3>&- 4<&-; "
              "echo \"1 $?\" >&3\n"
              "{ 'gbak' '-b' 'a' 'stdout' 3>&- 4<&-; echo \"2 $?\" >&3; } | "
              "{ 'gbak' '-c' 'stdin' 'b' >'r.log' 3>&- 4<&-; echo \"3 $?\" >&3; }\n"
              "[ -z \"$dbc_life\" ] || kill \"$dbc_life\" 2>/dev/null\n");
    EXPECT_EQ(s.ShEnvironment(), std::vector<std::string>{"DBC_ENV_1_ISC_PASSWORD=secret"});
    EXPECT_EQ(s.CommandCount(), 3u);
    EXPECT_EQ(s.Display(), "ISC_PASSWORD=*** 'gfix' '-v' '/db/it'\\''s.fdb' 2>'gfix_v.log'; "
                           "'gbak' '-b' 'a' 'stdout' | 'gbak' '-c' 'stdin' 'b' >'r.log'");
}

// Golden bytes of the Windows build's form: 866, CR LF, every argument as the
// C run-time reads it, cmd.exe's special characters escaped once in a plain
// line and twice on the sides of a pipe.
TEST(CmdScript, CmdFormGoldenBytes) {
    CmdScript s;
    s.Add(CmdCommand{{"C:\\Program Files\\Firebird\\gbak.exe", "-b", "C:\\Базы\\a b.fdb", "50%", "x\"y", "a&b",
                      "dir\\"}}
              .Stderr("C:\\Temp\\backup.log"));
    s.AddPipe({CmdCommand{{"gbak.exe", "-b", "db", "stdout"}}.Env("ISC_USER", "SYSDBA"),
               CmdCommand{{"gbak.exe", "-c", "stdin", "new db.fdb", "%PATH%"}}.Env("ISC_USER", "SYSDBA")});
    const std::string expected =
        "\"C:\\Program Files\\Firebird\\gbak.exe\" ^\"-b^\" ^\"C:\\Базы\\a b.fdb^\" ^\"50%%^\" ^\"x\\^\"y^\" "
        "^\"a^&b^\" ^\"dir\\\\^\" 2>\"C:\\Temp\\backup.log\"\r\n"
        "\"gbak.exe\" ^^^\"-b^^^\" ^^^\"db^^^\" ^^^\"stdout^^^\" | \"gbak.exe\" ^^^\"-c^^^\" ^^^\"stdin^^^\" "
        "^^^\"new db.fdb^^^\" ^^^\"^^%%PATH^^%%^^^\"\r\n"
        "\r\n";
    const std::string bytes = s.ToCmd();
    EXPECT_EQ(bytes, text::Encode(expected, text::CodePage::Cp866));
    EXPECT_NE(bytes.find("\\\x81\xA0\xA7\xEB\\"), std::string::npos); // "Базы" in 866
    EXPECT_EQ(bytes.find("SYSDBA"), std::string::npos);               // variables never in the text
}

TEST(CmdScript, RefusesWhatNoShellCanCarry) {
    struct Case {
        const char* what;
        CmdScript script;
    };
    const Case cases[] = {
        {"CR", CmdScript().Add(CmdCommand{{"touch", "a\rb"}})},
        {"LF", CmdScript().Add(CmdCommand{{"touch", "a\nrm -rf x"}})},
        {"NUL", CmdScript().Add(CmdCommand{{"touch", std::string("a\0b", 3)}})},
        {"LF in a file name", CmdScript().Add(CmdCommand{{"gfix"}}.Stderr("a\nb"))},
        {"empty command", CmdScript().Add(CmdCommand{})},
        {"empty pipe", CmdScript().AddPipe({})},
        {"variable name", CmdScript().Add(CmdCommand{{"gbak"}}.Env("A;B", "x"))},
        {"variable name with a digit first", CmdScript().Add(CmdCommand{{"gbak"}}.Env("1A", "x"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(c.script.Problem().empty());
        EXPECT_THROW(c.script.ToSh(), std::invalid_argument);
        EXPECT_THROW(c.script.ToCmd(), std::invalid_argument);
    }
    EXPECT_TRUE(CmdScript().Add(CmdCommand{{"touch", "a b'\"$`%"}}.Env("_A1", "x\ny")).Problem().empty());
}

TEST(CmdScript, CmdFormRefusesNamesItCannotQuote) {
    EXPECT_THROW(CmdScript().Add(CmdCommand{{"a\"b.exe"}}).ToCmd(), std::invalid_argument);
    EXPECT_THROW(CmdScript().Add(CmdCommand{{"gbak.exe"}}.Stdout("a\"b")).ToCmd(), std::invalid_argument);
    EXPECT_THROW(CmdScript().AddPipe({CmdCommand{{"a.exe"}}, CmdCommand{{"b.exe"}}.Stderr("50%.log")}).ToCmd(),
                 std::invalid_argument);
    EXPECT_NO_THROW(CmdScript().Add(CmdCommand{{"b.exe"}}.Stderr("50%.log")).ToCmd());
    // One environment for all commands in the Windows build: one value per name.
    EXPECT_THROW(CmdScript()
                     .Add(CmdCommand{{"a.exe"}}.Env("ISC_USER", "A"))
                     .Add(CmdCommand{{"b.exe"}}.Env("ISC_USER", "B"))
                     .ToCmd(),
                 std::invalid_argument);
}

// Both streams into one file: the file is opened once and the second stream
// shares it, in both renderings.
TEST(CmdScript, OneFileForBothStreams) {
    const CmdScript s = CmdScript().Add(CmdCommand{{"gfix", "-v"}}.Output("gfix_v.log"));
    EXPECT_NE(s.ToSh().find("'gfix' '-v' >'gfix_v.log' 2>&1 3>&-"), std::string::npos) << s.ToSh();
    EXPECT_EQ(s.Display(), "'gfix' '-v' >'gfix_v.log' 2>&1");
    EXPECT_EQ(s.ToCmd(), "\"gfix\" ^\"-v^\" >\"gfix_v.log\" 2>&1\r\n\r\n");
}
