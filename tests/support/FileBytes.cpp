/*
 * Whole-file reading and writing, reproducible filler bytes, backdating a file's times, and
 * reading the program's log files back; ReadLogMessages builds on ReadLogLines, which decodes
 * ReadBytes through text::DecodeWithBom.
 */
#include "tests/support/FileBytes.h"

#include "framework/log/FuncsLog.h"
#include "framework/text/CodePage.h"
#include "framework/text/DateTime.h"

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <fcntl.h>
#include <sys/stat.h>

namespace testsupport {

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Checked after the write, so a failed open and a failed write both throw.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::string PatternBytes(size_t size) {
    // Seeded with the size, so equal sizes give equal bytes in every run.
    std::mt19937_64 rng(size);
    std::string out(size, '\0');
    for (char& c : out)
        c = static_cast<char>(rng());
    return out;
}

void SetAgeDays(const std::string& path, double days) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Whole seconds: days 1.5 gives now minus 129600 s with nanoseconds 0, set as both access and
    // modification time.
    const timespec t{now.tv_sec - static_cast<time_t>(days * 86400), 0};
    const timespec times[2] = {t, t};
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
        throw std::runtime_error("utimensat " + path);
}

std::vector<std::string> ReadLogLines(const std::string& path) {
    const std::string text = text::DecodeWithBom(ReadBytes(path), text::CodePage::Utf8);
    std::vector<std::string> lines;
    size_t from = 0;
    // Lines end only at CR LF: a lone LF stays in its line, and a trailing CR LF adds no empty
    // line.
    for (auto i = text.find("\r\n"); i != std::string::npos; i = text.find("\r\n", from)) {
        lines.push_back(text.substr(from, i - from));
        from = i + 2;
    }
    if (from < text.size())
        lines.push_back(text.substr(from));
    return lines;
}

std::vector<std::string> ReadLogMessages(const std::string& path) {
    std::vector<std::string> out;
    if (!std::filesystem::exists(path))
        return out;
    for (const std::string& line : ReadLogLines(path)) {
        // A continuation line loses only its mark; other lines lose all up to the first '] ', or
        // stay whole without one.
        if (line.starts_with(kLogContinuation)) {
            out.push_back(line.substr(std::strlen(kLogContinuation)));
            continue;
        }
        const auto tag = line.find("] ");
        out.push_back(tag == std::string::npos ? line : line.substr(tag + 2));
    }
    return out;
}

std::string DayLogFile(const std::string& programDir, const std::string& name) {
    const auto p = text::DecodeDateTime(text::Now());
    // Month and day are not zero-padded, so month 3 is written 3, not 03.
    return programDir + "Logs/" + name + std::to_string(p.year) + "_" + std::to_string(p.month) + "_" +
           std::to_string(p.day) + ".txt";
}

} // namespace testsupport
