#pragma once
// Named program parameters: a registered default, overridden by a line of the
// INI file, overridden again by a name=value command-line argument. A
// parameter may bring a check of its value: the program asks which values it
// cannot read (and where they came from) before it acts on them, and such a
// value is never written into the INI file.
#include "framework/text/CodePage.h"

#include <functional>
#include <string>
#include <vector>

struct R_Par {
    std::string cName;
    std::string cVal;
    std::string cDescr;
};

// Where the value of a parameter came from.
enum class ParamOrigin { Default, IniFile, CommandLine };

// A value that the check of its parameter refuses.
struct R_ParRefused {
    std::string cName;
    std::string cVal;
    std::string cWhy; // the check's words
    ParamOrigin origin = ParamOrigin::Default;
};

class T_Param {
public:
    // Why a value cannot be read, in the program's words; empty when it can.
    using ValueCheck = std::function<std::string(const std::string& value)>;

    // args are the command-line arguments 1..n; the executable's folder becomes
    // the current directory, so relative names resolve against it.
    explicit T_Param(std::vector<std::string> args, const std::string& executablePath = "");
    virtual ~T_Param() = default;
    T_Param(const T_Param&) = delete;
    T_Param& operator=(const T_Param&) = delete;

    void AddParam(const std::string& cName, const std::string& cDefault, const std::string& cDescr,
                  ValueCheck check = {});
    std::string ValueByName(const std::string& cfName) const;
    int IndexByName(const std::string& cfName) const;
    std::string ValueByIndex(int ifIndex) const;
    int Count() const { return static_cast<int>(rvLstVal.size()); }
    void SetValueByIndex(int index, const std::string& value);
    void FreeLists();
    // One argument, taken whole, equals the name (Latin letters ignore case).
    bool ParamExists(const std::string& ParamName) const;
    static bool StrToBoolean(const std::string& cfVal, const std::string& cfMask);
    // The current values that their checks refuse, in registration order.
    std::vector<R_ParRefused> RefusedValues() const;
    ParamOrigin OriginByIndex(int ifIndex) const;
    // "в командной строке", "в файле <INI file>", "по умолчанию".
    std::string OriginText(ParamOrigin origin) const;
    // The command-line arguments the program does not know, in their order:
    // a name=value whose name no parameter has (the "/i" argument is known),
    // or a text without "=" that is none of the switches (Latin letters
    // ignore case, as ParamExists). Empty arguments are left out.
    std::vector<std::string> UnknownArguments(const std::vector<std::string>& switches) const;
    // Every parameter, its description first as "//" lines; CR LF; no byte
    // order mark. A text never adds a line that reads as a setting: a value
    // with a line break or another control character is written empty, a
    // name that cannot begin a line of its own is left out, each logged; so
    // is a value its check refuses written empty.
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
    // Beside each parameter of rvLstVal: its check and where its value came from.
    struct ParExtra {
        ValueCheck check;
        ParamOrigin origin = ParamOrigin::Default;
    };
    std::vector<ParExtra> extras_;
    std::string fileAppl_;
    std::vector<std::string> arguments_; // the process's arguments, kept past FreeLists
};
