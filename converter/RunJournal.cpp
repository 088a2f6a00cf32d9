/*
 * Keeps a JSON journal of one conversion run. Begin writes the run's description and refuses to
 * start when a journal already exists; Record appends an action and rewrites the whole file;
 * Finish deletes it. Load reads a journal back, gives nothing when the file is absent, and throws
 * on any other read or parse failure.
 */
#include "converter/RunJournal.h"

#include "framework/log/FuncsLog.h"
#include "framework/platform/FileOps.h"
#include "framework/platform/SystemError.h"
#include "framework/platform/UniqueFd.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <system_error>

namespace {

using nlohmann::json;

// Load refuses any journal whose format differs from this number.
constexpr int kFormat = 1;
constexpr int kFileMode = 0600;

json RunToJson(const RunJournalRun& r) {
    return json{{"operation", r.operation}, {"started", r.started},   {"pid", r.pid},
                {"pidStart", r.pidStart},   {"source", r.source},     {"renamed", r.renamed},
                {"clone", r.clone},         {"fresh", r.fresh},       {"bad", r.bad},
                {"fbNumOld", r.fbNumOld},   {"fbNumNew", r.fbNumNew}, {"portOld", r.portOld}};
}

RunJournalRun RunFromJson(const json& j) {
    RunJournalRun r;
    r.operation = j.at("operation").get<std::string>();
    r.started = j.at("started").get<std::string>();
    r.pid = j.at("pid").get<int>();
    r.pidStart = j.at("pidStart").get<uint64_t>();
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

} // namespace

std::string RunJournalAction::Field(const std::string& name) const {
    const auto it = fields.find(name);
    return it == fields.end() ? std::string() : it->second;
}

bool RunJournalData::Has(const std::string& action) const {
    return Last(action) != nullptr;
}

// Gives the distinct non-empty values of one field across every recording of an action, in
// first-seen order; for example, values A, A, B give {A, B}.
std::vector<std::string> RunJournalData::Values(const std::string& action, const std::string& field) const {
    std::vector<std::string> out;
    for (const RunJournalAction& a : actions)
        if (a.action == action)
            if (std::string v = a.Field(field); !v.empty() && std::find(out.begin(), out.end(), v) == out.end())
                out.push_back(std::move(v));
    return out;
}

// Searching from the end gives the latest recording of an action that was recorded more than once.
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

// An existing journal is left for the interrupted-run handling rather than overwritten. When the
// first write fails, open_ stays false, so later Record and Finish do nothing.
bool RunJournal::Begin(const RunJournalRun& run, std::string& error) {
    if (platform::NameExists(file_)) {
        error = "Найден журнал незавершенной операции " + file_ + ", новая операция не начинается";
        return false;
    }
    data_ = RunJournalData{run, {}};
    open_ = Write(error);
    return open_;
}

// Without an open journal, recording is skipped and counts as success. An action already recorded
// with identical fields is not added again.
bool RunJournal::Record(const std::string& action, std::map<std::string, std::string> fields) {
    if (!open_)
        return true;
    for (const RunJournalAction& a : data_.actions)
        if (a.action == action && a.fields == fields)
            return true;
    data_.actions.push_back({action, std::move(fields)});
    std::string error;
    if (Write(error))
        return true;
    // After a failed write the action is removed again, so data_ keeps only the actions whose
    // writes succeeded.
    data_.actions.pop_back();
    WriteLog("Error: RunJournal.Record: Ошибка записи журнала выполнения " + file_ + ": " + error);
    return false;
}

// open_ is cleared before the deletion, so a failed deletion is only logged and Record writes no
// more.
void RunJournal::Finish() {
    if (!open_)
        return;
    open_ = false;
    std::error_code ec;
    if (!platform::RemoveTree(file_, ec))
        WriteLog("Error: RunJournal.Finish: Ошибка удаления журнала выполнения " + file_ + ": " + ec.message());
}

bool RunJournal::Write(std::string& error) {
    std::error_code ec;
    if (platform::ReplaceFileContent(file_, ToText(data_), kFileMode, ec))
        return true;
    error = ec.message();
    return false;
}

std::string RunJournal::ToText(const RunJournalData& data) {
    json actions = json::array();
    for (const RunJournalAction& a : data.actions)
        actions.push_back(json{{"action", a.action}, {"fields", a.fields}});
    return json{{"format", kFormat}, {"run", RunToJson(data.run)}, {"actions", actions}}.dump(1) + "\n";
}

// Missing keys, wrong types and malformed JSON all throw inside the json library and are rethrown
// below with the file name.
std::optional<RunJournalData> RunJournal::Load(const std::string& file) {
    std::string text;
    std::error_code ec;
    if (!platform::ReadFileBytes(file, text, ec)) {
        // A missing file means there was no interrupted run, which is not an error.
        if (ec == std::errc::no_such_file_or_directory)
            return std::nullopt;
        throw std::runtime_error("Ошибка чтения журнала выполнения " + file + ": " + ec.message());
    }
    try {
        const json j = json::parse(text);
        if (j.at("format").get<int>() != kFormat)
            throw std::runtime_error("неизвестный формат");
        RunJournalData data;
        data.run = RunFromJson(j.at("run"));
        for (const json& a : j.at("actions"))
            data.actions.push_back(
                {a.at("action").get<std::string>(), a.at("fields").get<std::map<std::string, std::string>>()});
        return data;
    } catch (const std::exception& e) {
        throw std::runtime_error("Журнал выполнения " + file + " не читается: " + e.what());
    }
}
