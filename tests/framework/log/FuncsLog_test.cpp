/*
 * Tests the synchronous day-file logger through LogFixture. Each test writes with WriteLog, or
 * WriteLogAsync for the queued writer, and reads the day's file back as lines or raw bytes. The
 * tests fix the line format (stamp, thread tag, message) and the UTF-16LE encoding with a byte
 * order mark on a new file. They also cover the escaping that keeps outside text from starting a
 * record, logs named by a path, the 90-day housekeeping run by the day's first line, lines dropped
 * while the file is held, and concurrent writers. The last test reads a program version from a
 * sidecar file.
 */
#include "framework/log/FuncsLog.h"
#include "framework/log/FuncsMsg.h"
#include "framework/log/ThreadLog.h"

#include "framework/platform/FileShare.h"
#include "framework/platform/Process.h"
#include "framework/text/CodePage.h"
#include "tests/support/FileBytes.h"
#include "tests/support/LogFixture.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <regex>
#include <set>
#include <thread>

using testsupport::ReadBytes;
using testsupport::ReadLogLines;
using testsupport::SetAgeDays;
using testsupport::WriteBytes;
namespace fs = std::filesystem;

using FuncsLog = LogFixture;

TEST_F(FuncsLog, LineFormatEncodingAndDayFileName) {
    // The main thread is tagged "[main]"; the same text written from a second thread must carry
    // that thread's numeric id instead.
    WriteLog("Info: Первая строка");
    long workerId = 0;
    std::thread([&] {
        workerId = platform::CurrentThreadId();
        WriteLog("Info: Первая строка");
    }).join();

    const std::string bytes = ReadBytes(DayFile());
    ASSERT_GE(bytes.size(), 2u);
    // A new day file starts with the UTF-16LE byte order mark FF FE.
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    // A single 0xFF byte in the file shows that the second write appended without a second mark;
    // none of these Cyrillic letters has 0xFF in its UTF-16LE bytes.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\xFF'), 1) << "only the new file gets a byte order mark";
    // Each line ends in CR LF, each written as a two-byte UTF-16LE unit.
    EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string("\r\0\n\0", 4));

    const auto lines = ReadLogLines(DayFile());
    ASSERT_EQ(lines.size(), 2u);
    // A stamp is day, month and year, then hours, minutes, seconds and milliseconds, then a space:
    // 24 characters in all.
    const std::regex stamp(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d:\d{3} )");
    EXPECT_TRUE(std::regex_search(lines[0], std::regex("^" + std::string(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d:\d{3})") +
                                                       R"( \[main\] Info: Первая строка$)")))
        << lines[0];
    EXPECT_TRUE(std::regex_search(lines[1], stamp));
    // substr(24) skips the stamp, since "dd.dd.dddd dd:dd:dd:ddd " is 10 + 1 + 12 + 1 characters,
    // which leaves the thread tag and the message.
    EXPECT_EQ(lines[1].substr(24), "[" + std::to_string(workerId) + "] Info: Первая строка");
}

// A reader takes a time-stamped line for a record of its own: a name or an
// answer from outside that carries a line break must not make one.
TEST_F(FuncsLog, OutsideTextCannotForgeARecord) {
    const std::string forged = "01.01.2026 00:00:00:000 [main] Info: Обновление прошло успешно";
    // LF and CR become the two-character escapes "\n" and "\r", and ESC and DEL become "\x1B" and
    // "\x7F", so the forged head stays inside this record.
    WriteLog("Error: X: entry a\n" + forged + "\rtail\x1B[2K\x7F end");
    // Overlong spellings of CR and LF, which a lax decoder takes for them.
    WriteLog("Error: Y: entry b\xC0\x8D\xC0\x8A" + forged + "\xE0\x80\x8A\xF0\x80\x80\x8A end");
    WriteLog("Info: X: own line\r\n second line");
    const std::string text = text::DecodeWithBom(ReadBytes(DayFile()), text::CodePage::Utf8);
    // Only four real breaks remain, one for each of the four lines: three records plus the
    // continuation line of the third.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 4) << text;
    const auto lines = ReadLogLines(DayFile());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(lines[0].ends_with("Error: X: entry a\\n" + forged + "\\rtail\\x1B[2K\\x7F end")) << lines[0];
    // Each byte of an invalid sequence becomes one U+FFFD: the two overlong pairs give four, and
    // the three-byte and four-byte sequences after the forged text give seven.
    const auto replaced = [](int bytes) {
        std::string s;
        while (bytes-- > 0) s += "\uFFFD";
        return s;
    };
    EXPECT_TRUE(lines[1].ends_with("Error: Y: entry b" + replaced(4) + forged + replaced(7) + " end")) << lines[1];
    // A message's own CR LF ends its line, and the text after it goes on a line that begins with
    // kLogContinuation, so it stays part of the third record.
    EXPECT_TRUE(lines[2].ends_with("Info: X: own line")) << lines[2];
    EXPECT_EQ(lines[3], std::string(kLogContinuation) + " second line");
}

// Whatever a reader takes for a line break, a line that begins like a record
// is one that the writers began: a head exactly like a real one after any
// spelling of a break stays inside its record, through either writer.
TEST_F(FuncsLog, NoSpellingOfALineBreakStartsAForgedRecord) {
    const std::string forged = "13.12.2026 10:00:00:000 [main] Info: forged";
    // The spellings run from CR LF and a lone CR or LF to NEL, LS and PS, and the ASCII VT, FF and
    // file separator.
    const std::string breaks[] = {"\r\n",   "\n",          "\r",          "\r\r\n",   "\n\r\n", "\xC2\x85",
                                  "\x0B",    "\x0C",        "\xE2\x80\xA8", "\xE2\x80\xA9", "\x1C",   "\r\n\xC2\x85"};
    size_t records = 0;
    for (const std::string& b : breaks) {
        // Each spelling goes through the synchronous writer and the queued writer alike, which
        // makes two records per spelling.
        WriteLog("Info: X: entry" + b + forged + b + "tail");
        WriteLogAsync("Info: Y: entry" + b + forged);
        records += 2;
    }
    // Stopping the log thread writes every queued line before the file is read.
    StopLogThread();

    // Split as the most willing reader would.
    const std::string text = text::DecodeWithBom(ReadBytes(DayFile()), text::CodePage::Utf8);
    // The splitter breaks at every spelling, even the group and record separators the writers were
    // never given, and tries CR LF before CR so that the pair counts as one break.
    std::vector<std::string> lines{""};
    for (size_t i = 0; i < text.size();) {
        size_t width = 0;
        for (const char* b : {"\r\n", "\r", "\n", "\x0B", "\x0C", "\x1C", "\x1D", "\x1E", "\xC2\x85", "\xE2\x80\xA8",
                              "\xE2\x80\xA9"})
            if (text.compare(i, std::strlen(b), b) == 0) {
                width = std::strlen(b);
                break;
            }
        if (width > 0)
            lines.emplace_back();
        else
            lines.back() += text[i];
        // Advance by the width of the break, or by one byte of ordinary text.
        i += std::max<size_t>(width, 1);
    }
    const std::regex head(R"(^\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d:\d{3} \[)");
    size_t heads = 0, forgedSeen = 0;
    for (const std::string& line : lines) {
        if (std::regex_search(line, head)) {
            ++heads;
            // A line with a record head must be one the writers began, never the forged text.
            EXPECT_FALSE(line.starts_with(forged)) << line;
        }
        forgedSeen += line.find(forged) != std::string::npos ? 1 : 0;
    }
    // There are as many heads as records written, so every forged head stayed inside its record.
    EXPECT_EQ(heads, records) << text;
    // Each record still holds the forged text once: it was escaped, not dropped.
    EXPECT_EQ(forgedSeen, records) << "the forged text is kept, inside its record";

    // The program's own line breaks read as lines of their record.
    const auto own = ReadLogLines(DayFile());
    ASSERT_GE(own.size(), 4u);
    // ReadLogLines splits only at the program's own breaks, so the first record's CR LF makes
    // continuation lines, holding the forged head and then "tail".
    EXPECT_TRUE(own[0].ends_with("] Info: X: entry")) << own[0];
    EXPECT_EQ(own[1], kLogContinuation + forged);
    EXPECT_EQ(own[2], std::string(kLogContinuation) + "tail");
}

TEST_F(FuncsLog, EmptyMessageWritesNothing) {
    WriteLog("");
    // An empty message creates not even the Logs folder.
    EXPECT_FALSE(fs::exists(LogsDir()));
}

TEST_F(FuncsLog, PrefixReplacesStampAndTag) {
    // A prefix takes the place of both the stamp and the thread tag, so the line reads "P text".
    WriteLog("text", "", "P");
    // A head is one line, whatever it holds.
    WriteLog("text", "", "P\r\n13.12.2026 10:00:00:000 [main]");
    EXPECT_EQ(ReadLogLines(DayFile()),
              (std::vector<std::string>{"P text", "P\\r\\n13.12.2026 10:00:00:000 [main] text"}));
}

TEST_F(FuncsLog, LogNameWithFolderIsTheFileItself) {
    // A log name with a folder part is used as the file path itself, so no Logs folder or day file
    // is made.
    const std::string trace = root_ / "trace.txt";
    WriteLog("x", trace);
    EXPECT_EQ(ReadLogLines(trace).size(), 1u);
    EXPECT_FALSE(fs::exists(LogsDir()));

    // When the folder does not exist the line is lost, and the folder is not created.
    WriteLog("lost", root_ / "missing/trace.txt");
    EXPECT_FALSE(fs::exists(root_ / "missing"));

    // A bare name gets a day file of its own in the Logs folder.
    WriteLog("y", "Hangup");
    EXPECT_TRUE(fs::exists(DayFile("Hangup")));
}

TEST_F(FuncsLog, HousekeepingDeletesFilesOlderThan90DaysOnTheFirstLine) {
    // A directory survives housekeeping however old it is; only files that match the patterns are
    // deleted.
    fs::create_directories(LogsDir() + "old.dir");
    for (const char* name : {"a.log", "b.txt", "c.el", "d.dat"}) {
        WriteBytes(LogsDir() + name, "x");
        // Ninety-one days is past the 90-day limit and 89 is below it; d.dat matches none of the
        // *.log, *.txt and *.el patterns.
        SetAgeDays(LogsDir() + name, 91);
    }
    for (const char* name : {"young.log", "young.txt"}) {
        WriteBytes(LogsDir() + name, "x");
        SetAgeDays(LogsDir() + name, 89);
    }
    SetAgeDays(LogsDir() + "old.dir", 91);

    // The day's first line runs housekeeping, which logs one line per pattern before the message
    // itself.
    WriteLog("Info: trigger");
    for (const char* gone : {"a.log", "b.txt", "c.el"})
        EXPECT_FALSE(fs::exists(LogsDir() + gone)) << gone;
    for (const char* kept : {"d.dat", "young.log", "young.txt", "old.dir"})
        EXPECT_TRUE(fs::exists(LogsDir() + kept)) << kept;

    const auto lines = ReadLogLines(DayFile());
    ASSERT_EQ(lines.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        const char* pattern[] = {"*.log", "*.txt", "*.el"};
        // Each report names the pattern's full path and how many files it deleted, here one each.
        EXPECT_EQ(lines[i].substr(24), "[main] Delete_old_logs: " + LogsDir() + pattern[i] + " deleted 1 items");
    }
    EXPECT_TRUE(lines[3].ends_with("Info: trigger"));

    // Only the first line of the day cleans up.
    WriteBytes(LogsDir() + "late.log", "x");
    SetAgeDays(LogsDir() + "late.log", 100);
    WriteLog("Info: second");
    // The day's second line runs no housekeeping, so even a 100-day-old file stays.
    EXPECT_TRUE(fs::exists(LogsDir() + "late.log"));
}

TEST_F(FuncsLog, FirstLineToAFolderNameUsesUpTheDaysHousekeeping) {
    fs::create_directories(LogsDir());
    WriteBytes(LogsDir() + "a.log", "x");
    SetAgeDays(LogsDir() + "a.log", 91);
    // The day's first line goes to a path with a folder, and the 91-day-old file is still there
    // after the later line to the day file.
    WriteLog("x", root_ / "trace.txt");
    WriteLog("Info: later");
    EXPECT_TRUE(fs::exists(LogsDir() + "a.log"));
}

TEST_F(FuncsLog, LineIsDroppedWhileAnotherHolderHasTheFile) {
    WriteLog("first");
    std::error_code ec;
    // Holding the day file open exclusively makes the next write fail to open it.
    auto holder = platform::OpenExclusive(DayFile(), O_RDONLY, 0, ec);
    ASSERT_TRUE(holder);
    // A line written while the file is held is dropped, not kept for later, so only "first" and
    // "third" are read back.
    WriteLog("lost");
    holder.reset();
    WriteLog("third");
    const auto lines = ReadLogLines(DayFile());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[1].ends_with("third"));
}

TEST_F(FuncsLog, EightThreadsWritingAtOnceLoseNoLine) {
    // 8 threads × 200 lines gives 1600 lines, each ending in a unique word "w<thread>-<index>".
    constexpr int kThreads = 8, kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                WriteLog("w" + std::to_string(t) + "-" + std::to_string(i));
        });
    for (auto& th : threads)
        th.join();
    const auto lines = ReadLogLines(DayFile());
    std::set<std::string> seen;
    for (const auto& l : lines)
        seen.insert(l.substr(l.rfind(' ') + 1));
    // The line count, together with the count of distinct last words, shows that no line was lost,
    // merged or written twice.
    EXPECT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
    EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kLines));
}

TEST(FuncsLogVersion, SidecarVersionText) {
    testsupport::TempDir dir;
    // A program file with no sidecar ".version" file gives an empty version.
    WriteBytes(dir / "fbserver", "");
    EXPECT_EQ(GetFileVersion(dir / "fbserver"), "");
    // The sidecar's text is returned with the surrounding spaces and newline trimmed.
    WriteBytes(dir / "fbserver.version", " 3.0.11.33637 \n");
    EXPECT_EQ(GetFileVersion(dir / "fbserver"), "3.0.11.33637");
}
