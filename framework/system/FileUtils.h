#pragma once
// File helpers of the shared utility units: open tests, OEM text writing with
// retries, recursive deletion, searching the head of a file, FILETIME values.
#include "framework/text/DateTime.h"

#include <cstdint>
#include <string>

namespace fileutils {

// Appends the native delimiter unless s is empty or already ends with "\" or "/".
std::string IncludeTrailingBackslash(const std::string& s);

// Writes the text and CR LF in the system's OEM code page, replacing the file;
// up to 16 tries 200 ms apart; a failure is not reported.
void WriteTextOEM(const std::string& fileName, const std::string& s);

// The file can be opened without sharing (no other holder).
bool CanOpenRead(const std::string& fileName);
// True for a missing file; else opened for reading and writing without sharing.
bool CanOpenWrite(const std::string& fileName);

// Deletes the folder's contents and the folder; links are removed, never
// followed. False when the folder does not exist.
bool DeleteFolder(const std::string& folder);

// The needle occurs in the first `maximum` bytes of the file. Throws
// std::system_error when the file exists but cannot be opened after 16 tries.
bool FileContainsText(const std::string& fileName, const std::string& needle, uint64_t maximum);

// The whole file as bytes; empty when it does not exist.
std::string FileToAnsi(const std::string& fileName);

// FILETIME: 100 ns intervals since 1601-01-01.
text::DateTime FileTimeToDateTime(uint64_t fileTime);
uint64_t DateTimeToFileTime(text::DateTime dt);
// kind 0 last access, 1 last write, 2 creation (not settable here: False).
bool SetFileDateTime(const std::string& fileName, uint64_t fileTime, int kind);
bool SetFileWriteTime(const std::string& fileName, uint64_t fileTime);

} // namespace fileutils
