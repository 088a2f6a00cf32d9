/*
 * Collects named program parameters and writes them back to an INI file. The constructor makes the
 * executable's folder the working directory and keeps the arguments. It takes the INI name from a
 * "/i=" argument, or else from the executable's name with ".ini", and reads that file's lines when
 * it exists. Each AddParam resolves one value in the order default, INI line, command-line
 * argument. It adds one entry to rvLstVal and one to extras_, which RefusedValues, OriginByIndex
 * and SaveToFile pair by index. An AddParam after FreeLists finds no INI or command-line lines and
 * keeps its default.
 */
#include "framework/params/T_Param.h"

#include "framework/log/FuncsLog.h"
#include "framework/platform/FileOps.h"
#include "framework/platform/Process.h"
#include "framework/platform/UniqueFd.h"
#include "framework/system/T_FileName.h"
#include "framework/text/CaseFold.h"
#include "framework/text/DateTime.h"
#include "framework/text/Escape.h"
#include "framework/text/TextUtils.h"

#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

// Name of a line: the text before its first "="; a line without "=" has none.
bool LineName(const std::string& line, std::string& name) {
    // The line "=x" has the empty name; the line "a=b=c" has the name "a".
    const auto eq = line.find('=');
    if (eq == std::string::npos)
        return false;
    name = line.substr(0, eq);
    return true;
}

// Only for lines known to hold "=": the value is everything after the first one, untrimmed, so
// "a=b=c" gives "b=c".
std::string LineValue(const std::string& line) { return line.substr(line.find('=') + 1); }

// The first line whose name equals cName in the locale's case rules.
const std::string* FindLine(const std::vector<std::string>& lines, const std::string& cName) {
    // When several lines carry the name, the first one wins. IndexByName, by contrast, compares
    // names with ASCII case folding.
    std::string name;
    for (const auto& line : lines)
        if (LineName(line, name) && text::SameText(name, cName))
            return &line;
    return nullptr;
}

// A text that stays one line of the file for any reader: no line break of
// any spelling, no other control character (a tab is none).
bool OneLineText(const std::string& s) { return text::EscapeControls(s) == s; }

// The version record of the program file, else the version it was built as.
std::string VersionText(const std::string& exe) {
    struct stat st {};
    // A file that stat cannot read gives an empty date after the version.
    const std::string date = ::stat(exe.c_str(), &st) == 0 ? text::ShortDate(text::FromTimeT(st.st_mtime)) : "";
    const std::string recorded = GetFileVersion(exe);
    return (recorded.empty() ? std::string(DBC_PROJECT_VERSION) : recorded) + " от " + date;
}

} // namespace

T_Param::T_Param(std::vector<std::string> args, const std::string& executablePath)
    : fileAppl_(executablePath.empty() ? platform::ExecutablePath() : executablePath), arguments_(std::move(args)) {
    cvApplicationVersion = VersionText(fileAppl_);
    const std::string dir = cPathAppl();
    // An empty folder part leaves the working directory unchanged; a failed chdir throws with its
    // errno.
    if (!dir.empty() && ::chdir(dir.c_str()) != 0)
        throw std::system_error(errno, std::generic_category(), "chdir " + dir);
    rvLstCom = arguments_;

    std::string name;
    // Only the first "/i" argument counts, and its value is trimmed: "/I= app.ini " names app.ini.
    for (const auto& arg : rvLstCom)
        if (LineName(arg, name) && text::SameText(name, "/i")) {
            cvFileIni = text::Trim(LineValue(arg));
            break;
        }
    if (cvFileIni.empty())
        cvFileIni = T_FileName::ChangeFileExt(fileAppl_, ".ini");

    struct stat st {};
    // With no INI file, rvLstIni stays empty and each parameter keeps its default or argument; a
    // file that exists but cannot be read throws.
    if (::stat(cvFileIni.c_str(), &st) == 0) {
        std::string bytes;
        std::error_code ec;
        if (!platform::ReadFileBytes(cvFileIni, bytes, ec))
            throw std::system_error(ec, "Cannot read " + cvFileIni);
        rvLstIni = text::SplitLines(text::DecodeWithBom(bytes, text::AnsiCodePage()));
    }
}

void T_Param::AddParam(const std::string& cName, const std::string& cDefault, const std::string& cDescr,
                       ValueCheck check) {
    R_Par par{cName, cDefault, cDescr};
    ParExtra extra{std::move(check), ParamOrigin::Default};
    // The command line is looked up last, so it wins: default "5", INI line "Port=7" and argument
    // "port=9" give "9" with origin CommandLine.
    if (const std::string* line = FindLine(rvLstIni, cName)) {
        par.cVal = LineValue(*line);
        extra.origin = ParamOrigin::IniFile;
    }
    if (const std::string* arg = FindLine(rvLstCom, cName)) {
        par.cVal = LineValue(*arg);
        extra.origin = ParamOrigin::CommandLine;
    }
    // The two vectors grow together here, keeping extras_[i] beside rvLstVal[i]. A repeated name
    // adds a second entry that IndexByName does not reach, since it returns the first.
    rvLstVal.push_back(std::move(par));
    extras_.push_back(std::move(extra));
}

std::string T_Param::ValueByName(const std::string& cfName) const { return ValueByIndex(IndexByName(cfName)); }

int T_Param::IndexByName(const std::string& cfName) const {
    for (size_t i = 0; i < rvLstVal.size(); ++i)
        if (text::SameTextAscii(rvLstVal[i].cName, cfName))
            return static_cast<int>(i);
    return -1;
}

std::string T_Param::ValueByIndex(int ifIndex) const {
    // An unknown name reaches here as -1 and yields the empty text.
    if (ifIndex < 0 || ifIndex >= Count())
        return {};
    return rvLstVal[static_cast<size_t>(ifIndex)].cVal;
}

void T_Param::SetValueByIndex(int index, const std::string& value) {
    // An index out of range is ignored, and the origin stays as AddParam found it.
    if (index >= 0 && index < Count())
        rvLstVal[static_cast<size_t>(index)].cVal = value;
}

void T_Param::FreeLists() {
    rvLstCom.clear();
    rvLstCom.shrink_to_fit();
    rvLstIni.clear();
    rvLstIni.shrink_to_fit();
}

bool T_Param::ParamExists(const std::string& ParamName) const {
    for (const auto& arg : arguments_)
        if (text::SameTextAscii(arg, ParamName))
            return true;
    return false;
}

bool T_Param::StrToBoolean(const std::string& cfVal, const std::string& cfMask) {
    if (cfVal.empty())
        return false;
    // Only the mask's text before its first ";" is compared, ignoring case: the mask "Yes;No"
    // accepts "YES", and an empty mask means "TRUE".
    const std::string mask = cfMask.empty() ? "TRUE" : text::UpperText(cfMask.substr(0, cfMask.find(';')));
    return text::UpperText(cfVal) == mask;
}

std::vector<R_ParRefused> T_Param::RefusedValues() const {
    std::vector<R_ParRefused> refused;
    for (size_t i = 0; i < rvLstVal.size(); ++i)
        if (extras_[i].check)
            if (std::string why = extras_[i].check(rvLstVal[i].cVal); !why.empty())
                refused.push_back({rvLstVal[i].cName, rvLstVal[i].cVal, std::move(why), extras_[i].origin});
    return refused;
}

ParamOrigin T_Param::OriginByIndex(int ifIndex) const {
    if (ifIndex < 0 || ifIndex >= Count())
        return ParamOrigin::Default;
    return extras_[static_cast<size_t>(ifIndex)].origin;
}

std::string T_Param::OriginText(ParamOrigin origin) const {
    switch (origin) {
    case ParamOrigin::CommandLine:
        return "в командной строке";
    case ParamOrigin::IniFile:
        // The INI name is expanded and folded to one line, so a control character in it cannot
        // break the message.
        return "в файле " + text::OneLine(T_FileName::Expand(cvFileIni));
    case ParamOrigin::Default:
        break;
    }
    return "по умолчанию";
}

std::vector<std::string> T_Param::UnknownArguments(const std::vector<std::string>& switches) const {
    std::vector<std::string> unknown;
    std::string name;
    for (const std::string& arg : arguments_) {
        // For example, with the switch "/silent" and a registered "Port", "PORT=1" and "/Silent"
        // are known, while "x=1" and "/v" are reported.
        bool known = arg.empty();
        if (LineName(arg, name)) {
            known = text::SameText(name, "/i");
            for (const R_Par& par : rvLstVal)
                known = known || text::SameText(name, par.cName);
        } else {
            for (const std::string& s : switches)
                known = known || text::SameTextAscii(arg, s);
        }
        if (!known)
            unknown.push_back(arg);
    }
    return unknown;
}

void T_Param::SaveToFile(const std::string& cfFileIni, text::CodePage codePage) const {
    const std::string warning = "Warning: T_Param.SaveToFile: ";
    std::string content;
    for (size_t i = 0; i < rvLstVal.size(); ++i) {
        const R_Par& par = rvLstVal[i];
        // A name that is empty or holds "=" or a control character would be read back as a
        // different name or line, so its whole entry is left out.
        if (!OneLineText(par.cName) || par.cName.empty() || par.cName.find('=') != std::string::npos) {
            WriteLog(warning + "Параметр " + text::EscapeControls(par.cName) + " не записан в файл " + cfFileIni +
                     ": имя параметра не может быть началом строки файла");
            continue;
        }
        for (const std::string& line : text::SplitLines(par.cDescr))
            content += "//" + text::EscapeControls(line) + "\r\n";
        std::string value = par.cVal;
        const ValueCheck& check = extras_[i].check;
        // A later start would read it back as it was given: it goes in empty.
        if (const std::string why = check ? check(value) : std::string(); !why.empty()) {
            WriteLog(warning + "Значение параметра " + par.cName + " не записано в файл " + cfFileIni + ": " + why +
                     ": " + text::EscapeControls(value));
            value.clear();
        } else if (!OneLineText(value)) {
            WriteLog(warning + "Значение параметра " + par.cName + " не записано в файл " + cfFileIni +
                     ": в нем есть перевод строки или другой управляющий символ: " + text::EscapeControls(value));
            value.clear();
        }
        content += par.cName + "=" + value + "\r\n";
    }
    // Replaced as a whole: a crash while writing leaves the old settings, never an empty file.
    std::error_code ec;
    // NotFlushed still throws even though the name already holds the new content, because the
    // rename may not survive a power failure.
    switch (platform::ReplaceFileContent(cfFileIni, text::Encode(content, codePage), platform::kKeepMode, ec)) {
    case platform::Replaced::OnDisk:
        return;
    case platform::Replaced::NotFlushed: // the settings are in the file, as in memory
        throw std::system_error(ec, "Written but not flushed " + cfFileIni);
    case platform::Replaced::No:
        throw std::system_error(ec, "Cannot write " + cfFileIni);
    }
}

std::string T_Param::cAppl() const { return T_FileName::ExtractFileName(fileAppl_); }

std::string T_Param::cPathAppl() const { return T_FileName::ExtractFileFolder(fileAppl_); }
