#pragma once
// The synchronous log writer: one record appended to the day's file in "Logs/"
// under the program folder (UTF-16LE with BOM, CR LF), with the daily
// housekeeping of old log files, and two small neighbours.
#include <string>

// What begins each line of a record after its first: a message's own line
// breaks (CR LF) stay, so that its lines read as they were meant, but none of
// them can begin like a record.
inline constexpr const char* kLogContinuation = "    ";

// Appends one record: the time stamp and the thread's tag (or Prefix, escaped
// whole), then the message, whose control characters are escaped but for its
// CR LF pairs, each followed by kLogContinuation. An empty message writes
// nothing. A log name with a folder part is the file itself; otherwise the
// file is Logs/<name><yyyy>_<m>_<d>.txt. A record that finds the file held by
// another process is dropped; never throws.
void WriteLog(const std::string& Msg, const std::string& LogName = "", const std::string& Prefix = "") noexcept;

// The executable's folder with a trailing delimiter, kept from the first call.
std::string GetProgramDir();

// Deletes *.log, *.txt and *.el files older than 90 days in the folder (with
// trailing delimiter), logging one line per pattern that deleted something.
void DeleteOldLogs(const std::string& folder);

// The "FileVersion" text of a file; an empty name means the executable.
std::string GetFileVersion(const std::string& FileName = "");

// The addresses of the machine's own host name, joined by ",".
std::string GetLocalIPList();

std::string DefaultLogName();

// Unit start-up: the default log name and the program folder come from the
// executable's path. Unit end clears both.
void LogUnitStart(const std::string& executablePath);
void LogUnitEnd();
