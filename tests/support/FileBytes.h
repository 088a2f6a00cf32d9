#pragma once
#include <string>
#include <vector>

namespace testsupport {

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);
// Sets the file's modification time to now minus the given days.
void SetAgeDays(const std::string& path, double days);
// A UTF-16LE log file (with BOM) decoded into its lines (CR LF removed).
std::vector<std::string> ReadLogLines(const std::string& path);
// Its lines as messages, without time stamp and thread tag; none when the
// file does not exist.
std::vector<std::string> ReadLogMessages(const std::string& path);

} // namespace testsupport
