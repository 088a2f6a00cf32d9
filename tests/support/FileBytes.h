#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace testsupport {

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);
// Bytes that differ all along, so a piece of a copy made twice or skipped shows.
std::string PatternBytes(size_t size);
// Sets the file's modification time to now minus the given days.
void SetAgeDays(const std::string& path, double days);
// A UTF-16LE log file (with BOM) decoded into its lines (CR LF removed).
std::vector<std::string> ReadLogLines(const std::string& path);
// Its lines as messages, without time stamp and thread tag (a message's
// further lines without their continuation mark); none when the file does not
// exist.
std::vector<std::string> ReadLogMessages(const std::string& path);
// Today's log file of a program folder (with trailing slash) and program name:
// <programDir>Logs/<name><year>_<month>_<day>.txt. Written here on its own, not
// taken from the log code, so that the tests check the name it gives.
std::string DayLogFile(const std::string& programDir, const std::string& name = "dbconvertor");

} // namespace testsupport
