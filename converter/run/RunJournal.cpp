/*
 * Keeps a run's journal as JSON text and moves it between memory and disk. Begin or Continue opens
 * it, each Record adds an action and rewrites the whole file through the writer, and Finish
 * removes it. data_ is kept as the file holds it, and unflushed_ remembers a write that reached
 * the name but may not survive a power failure, so the next Record retries it. Load reads a
 * journal strictly and throws on what it cannot understand, while Salvage scans a damaged text for
 * the strings that still help.
 */
#include "converter/run/RunJournal.h"

#include "converter/run/RunJournalAdvice.h"
#include "framework/log/FuncsLog.h"
#include "framework/platform/FileOps.h"
#include "framework/platform/SystemError.h"
#include "framework/platform/SystemErrorText.h"
#include "framework/platform/UniqueFd.h"
#include "framework/system/T_FileName.h"
#include "framework/text/Escape.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <system_error>

namespace {

using nlohmann::json;
// The run before its actions: a journal cut short keeps the run's facts.
using ordered = nlohmann::ordered_json;

// Load refuses any journal whose "format" differs from this; ToText writes it.
constexpr int kFormat = 1;
// Permission bits for the journal: read and write for its owner only.
constexpr int kFileMode = 0600;

ordered RunToJson(const RunJournalRun& r) {
    return ordered{{"operation", r.operation}, {"started", r.started},   {"pid", r.pid},
                   {"pidStart", r.pidStart},   {"boot", r.boot},         {"source", r.source},
                   {"renamed", r.renamed},     {"clone", r.clone},       {"fresh", r.fresh},
                   {"bad", r.bad},             {"fbNumOld", r.fbNumOld}, {"fbNumNew", r.fbNumNew},
                   {"portOld", r.portOld}};
}

// Every key but "boot" is required: at() throws on a missing one and Load reports the journal as
// unreadable; "boot" falls back to empty.
RunJournalRun RunFromJson(const json& j) {
    RunJournalRun r;
    r.operation = j.at("operation").get<std::string>();
    r.started = j.at("started").get<std::string>();
    r.pid = j.at("pid").get<int>();
    r.pidStart = j.at("pidStart").get<uint64_t>();
    r.boot = j.value("boot", std::string());
    r.source = j.at("source").get<std::string>();
    r.renamed = j.at("renamed").get<std::string>();
    r.clone = j.at("clone").get<std::string>();
    r.fresh = j.at("fresh").get<std::string>();
    r.bad = j.at("bad").get<std::string>();
    r.fbNumOld = j.at("fbNumOld").get<int>();
    r.fbNumNew = j.at("fbNumNew").get<int>();
    r.portOld = j.at("portOld").get<std::string>();
    return r;
}

platform::Replaced WriteDurably(const std::string& file, const std::string& text, std::error_code& ec) {
    return platform::ReplaceFileContent(file, text, kFileMode, ec);
}

// A journal of an earlier run: where its database is, and what to do.
std::string LeftBehind(const std::string& file) {
    // Load may throw or find the file gone meanwhile; either way the text still ends with the
    // restart advice.
    std::string out = "Найден журнал незавершенной операции " + text::OneLine(file) + ", новая операция не начинается";
    try {
        if (const auto data = RunJournal::Load(file)) {
            const RunJournalRun& r = data->run;
            // A restart cannot help while the files are away.
            if (const journaladvice::Away away = journaladvice::FilesAway(*data); away != journaladvice::Away::kNo) {
                std::string advice = journaladvice::MissingFolder(*data, file, away);
                // MissingFolder's text ends with CR LF; dropping it leaves no trailing break in
                // the returned text.
                advice.resize(advice.size() - 2); // its last line break
                return out + "\r\n" + advice;
            }
            if (platform::NameExists(r.source))
                out += "\r\nФайл БД " + text::OneLine(r.source) + " на месте";
            else if (platform::NameExists(r.renamed))
                out += "\r\nБД находится в файле " + text::OneLine(r.renamed) + ", а не в файле " +
                        text::OneLine(r.source);
            else
                out += "\r\nНе найден ни файл БД " + text::OneLine(r.source) + ", ни файл " +
                        text::OneLine(r.renamed);
        }
    } catch (const std::exception& e) {
        out += "\r\n" + std::string(e.what());
    }
    return out + "\r\nПерезапустите программу: при запуске она завершит незавершенную операцию";
}

// The value of the first "name": "value" pair from pos on, decoded, and pos
// moved past it; nullopt when there is none. A plain scan: the text may be
// any garbage of any length.
std::optional<std::string> NextString(const std::string& text, size_t& pos, const std::string& name) {
    const std::string quoted = "\"" + name + "\"";
    // A match may be a value equal to the name, as in "x": "source"; the colon check below skips
    // it and the search resumes one character further.
    for (size_t at = text.find(quoted, pos); at != std::string::npos; at = text.find(quoted, at + 1)) {
        size_t i = text.find_first_not_of(" \t\r\n", at + quoted.size());
        if (i == std::string::npos || text[i] != ':')
            continue;
        i = text.find_first_not_of(" \t\r\n", i + 1);
        if (i == std::string::npos || text[i] != '"')
            continue;
        size_t end = i + 1;
        // A backslash skips the character after it, so an escaped quote does not end the value; a
        // backslash at the very end runs end past the text, which counts as cut.
        while (end < text.size() && text[end] != '"')
            end += text[end] == '\\' ? 2 : 1;
        if (end >= text.size())
            return std::nullopt; // cut inside the value
        pos = end + 1;
        try {
            // Parsing the quoted slice as a JSON string decodes its escapes: for "source": "a\"b"
            // the slice is the quoted value and the result is a"b; pos now points past its closing
            // quote.
            return json::parse(text.substr(i, end + 1 - i)).get<std::string>();
        } catch (const std::exception&) {
            // A mangled value says nothing; look further.
        }
    }
    return std::nullopt;
}

// Empty both when the name is absent and when its value is empty.
std::string FirstString(const std::string& text, const std::string& name) {
    size_t pos = 0;
    return NextString(text, pos, name).value_or(std::string());
}

} // namespace

std::string RunJournalAction::Field(const std::string& name) const {
    const auto it = fields.find(name);
    return it == fields.end() ? std::string() : it->second;
}

bool RunJournalData::Has(const std::string& action) const {
    return Last(action) != nullptr;
}

// Actions with an empty or missing field are skipped; a duplicate value keeps the place of its
// first appearance.
std::vector<std::string> RunJournalData::Values(const std::string& action, const std::string& field) const {
    std::vector<std::string> out;
    for (const RunJournalAction& a : actions)
        if (a.action == action)
            if (std::string v = a.Field(field); !v.empty() && std::find(out.begin(), out.end(), v) == out.end())
                out.push_back(std::move(v));
    return out;
}

// Scans from the end so the latest record wins; the pointer stays valid only while actions is not
// changed.
const RunJournalAction* RunJournalData::Last(const std::string& action) const {
    for (auto it = actions.rbegin(); it != actions.rend(); ++it)
        if (it->action == action)
            return &*it;
    return nullptr;
}

std::string RunJournal::DefaultFile() {
    return GetProgramDir() + DefaultLogName() + ".journal";
}

RunJournal::RunJournal(std::string file) : file_(std::move(file)) {}

// A journal this object holds open is its own run, not one left behind.
std::string RunJournal::Pending() const {
    return !open_ && platform::NameExists(file_) ? LeftBehind(file_) : std::string();
}

// Anything under the journal's name refuses the run, with LeftBehind's text as the reason.
bool RunJournal::Begin(const RunJournalRun& run, std::string& error) {
    if (platform::NameExists(file_)) {
        error = LeftBehind(file_);
        return false;
    }
    data_ = RunJournalData{run, {}};
    const platform::Replaced replaced = Write(error);
    // Only a write that reached the disk opens the journal; with No nothing new is under the name
    // and nothing needs undoing.
    open_ = replaced == platform::Replaced::OnDisk;
    if (open_)
        return true;
    // The run does not start: a journal that reached its name all the same
    // must not send the next start to complete it.
    std::error_code ec;
    // A removal that fails adds its own reason after the write's.
    if (replaced == platform::Replaced::NotFlushed && !platform::RemoveTree(file_, ec))
        error += "; " + platform::SystemErrorText(ec);
    unflushed_ = false;
    error = "Ошибка записи журнала выполнения " + text::OneLine(file_) + ": " + error;
    return false;
}

bool RunJournal::Record(const std::string& action, std::map<std::string, std::string> fields) {
    if (!open_)
        return true;
    // The same kind with equal fields anywhere in the journal counts as recorded, such as a second
    // service-stop of the same service.
    const bool recorded = std::any_of(data_.actions.begin(), data_.actions.end(), [&](const RunJournalAction& a) {
        return a.action == action && a.fields == fields;
    });
    // A duplicate is written again only while the last write may not have reached the disk, to
    // retry its flush.
    if (recorded && !unflushed_)
        return true;
    if (!recorded)
        data_.actions.push_back({action, std::move(fields)});
    std::string error;
    const platform::Replaced replaced = Write(error);
    if (replaced == platform::Replaced::OnDisk)
        return true;
    // An action whose record reached the file stays in what the journal
    // holds: the next record writes it again, and tries its flush again.
    if (!recorded && replaced == platform::Replaced::No)
        data_.actions.pop_back();
    lastError_ = "Ошибка записи журнала выполнения " + text::OneLine(file_) + ": " + error;
    WriteLog("Error: RunJournal.Record: " + lastError_);
    return false;
}

// The file is taken as read and already on disk: no flush is owed.
void RunJournal::Continue(const RunJournalData& data) {
    data_ = data;
    open_ = true;
    unflushed_ = false;
    lastError_.clear();
}

bool RunJournal::Finish() {
    if (!open_)
        return true;
    // Cleared before the removal, so a failed removal leaves the file for Pending and the next
    // start, and a second Finish returns true.
    open_ = false;
    std::error_code ec;
    if (platform::RemoveTree(file_, ec))
        return true;
    lastError_ = "Ошибка удаления журнала выполнения " + text::OneLine(file_) + ": " + platform::SystemErrorText(ec);
    WriteLog("Error: RunJournal.Finish: " + lastError_);
    return false;
}

platform::Replaced RunJournal::Write(std::string& error) {
    std::error_code ec;
    const platform::Replaced replaced = (writer_ ? writer_ : WriteDurably)(file_, ToText(data_), ec);
    // A write that did not reach the name leaves the file as it was.
    if (replaced != platform::Replaced::No)
        unflushed_ = replaced == platform::Replaced::NotFlushed;
    if (replaced != platform::Replaced::OnDisk)
        error = platform::SystemErrorText(ec);
    return replaced;
}

// One-space indent and a final newline; fields come out in key order, as std::map keeps them.
std::string RunJournal::ToText(const RunJournalData& data) {
    ordered actions = ordered::array();
    for (const RunJournalAction& a : data.actions)
        actions.push_back(ordered{{"action", a.action}, {"fields", a.fields}});
    return ordered{{"format", kFormat}, {"run", RunToJson(data.run)}, {"actions", actions}}.dump(1) + "\n";
}

// Only operation, started, source and renamed of the run and the service-stop actions are looked
// for; every other field stays at its default.
RunJournalData RunJournal::Salvage(const std::string& text) {
    RunJournalData data;
    data.run.operation = FirstString(text, "operation");
    data.run.started = FirstString(text, "started");
    data.run.source = FirstString(text, "source");
    data.run.renamed = FirstString(text, "renamed");
    // An action's kind comes before its fields.
    size_t pos = 0;
    // Each "action" value found moves pos past it; the service is searched with its own cursor, so
    // the next kind is searched right after this one. {"action": "service-stop", "fields":
    // {"service": "X"}} gives a service-stop of X.
    while (const auto action = NextString(text, pos, "action")) {
        if (*action != kServiceStop)
            continue;
        size_t at = pos;
        if (const auto service = NextString(text, at, "service"))
            data.actions.push_back({kServiceStop, {{"service", *service}}});
    }
    return data;
}

// Unlike FirstString, tells a missing field (nullopt) from an empty value.
std::optional<std::string> RunJournal::SalvageString(const std::string& text, const std::string& name) {
    size_t pos = 0;
    return NextString(text, pos, name);
}

std::optional<RunJournalData> RunJournal::Load(const std::string& file) {
    std::string text;
    std::error_code ec;
    if (!platform::ReadFileBytes(file, text, ec)) {
        // No journal gives nullopt; any other read failure throws with the system's reason.
        if (ec == std::errc::no_such_file_or_directory)
            return std::nullopt;
        throw std::runtime_error("Ошибка чтения журнала выполнения " + text::OneLine(file) + ": " +
                                 platform::SystemErrorText(ec));
    }
    try {
        const json j = json::parse(text);
        // This throw is caught below and reported, like a parse error, a missing key or a
        // non-string field, as a journal that cannot be read.
        if (j.at("format").get<int>() != kFormat)
            throw std::runtime_error("неизвестный формат");
        RunJournalData data;
        data.run = RunFromJson(j.at("run"));
        for (const json& a : j.at("actions"))
            data.actions.push_back(
                {a.at("action").get<std::string>(), a.at("fields").get<std::map<std::string, std::string>>()});
        return data;
    } catch (const std::exception& e) {
        throw std::runtime_error("Журнал выполнения " + text::OneLine(file) + " не читается: " + e.what());
    }
}
