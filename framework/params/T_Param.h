#pragma once
// Named program parameters: a registered default, overridden by a line of the
// INI file, overridden again by a name=value command-line argument.
#include "framework/text/CodePage.h"

#include <string>
#include <vector>

struct R_Par {
    std::string cName;
    std::string cVal;
    std::string cDescr;
};

class T_Param {
public:
    // args are the command-line arguments 1..n; the executable's folder becomes
    // the current directory, so relative names resolve against it.
    explicit T_Param(std::vector<std::string> args, const std::string& executablePath = "");
    virtual ~T_Param() = default;
    T_Param(const T_Param&) = delete;
    T_Param& operator=(const T_Param&) = delete;

    void AddParam(const std::string& cName, const std::string& cDefault, const std::string& cDescr);
    std::string ValueByName(const std::string& cfName) const;
    int IndexByName(const std::string& cfName) const;
    std::string ValueByIndex(int ifIndex) const;
    int Count() const { return static_cast<int>(rvLstVal.size()); }
    void SetValueByIndex(int index, const std::string& value);
    void FreeLists();
    // One argument, taken whole, equals the name (Latin letters ignore case).
    bool ParamExists(const std::string& ParamName) const;
    static bool StrToBoolean(const std::string& cfVal, const std::string& cfMask);
    // Every parameter, its description first as "//" lines; CR LF; no byte
    // order mark. A text never adds a line that reads as a setting: a value
    // with a line break or another control character is written empty, a
    // name that cannot begin a line of its own is left out, each logged.
    void SaveToFile(const std::string& cfFileIni, text::CodePage codePage = text::AnsiCodePage()) const;

    const std::string& cApplicationVersion() const { return cvApplicationVersion; }
    std::string cAppl() const;
    const std::string& cFileAppl() const { return fileAppl_; }
    std::string cPathAppl() const;
    const std::string& cFileIni() const { return cvFileIni; }
    void cFileIni(const std::string& value) { cvFileIni = value; }

    const std::vector<R_Par>& Params() const { return rvLstVal; }
    const std::vector<std::string>& CommandLine() const { return rvLstCom; }

protected:
    std::vector<R_Par> rvLstVal;
    std::vector<std::string> rvLstCom;
    std::vector<std::string> rvLstIni;
    std::string cvFileIni;
    std::string cvApplicationVersion;

private:
    std::string fileAppl_;
    std::vector<std::string> arguments_; // the process's arguments, kept past FreeLists
};
