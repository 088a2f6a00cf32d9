#include "framework/http/UpdSelf.h"

#include <stdexcept>

namespace {

// Run with the pid and the "_old" name: ends that process only while its
// executable is that very file, so a pid taken over by another program is
// never touched.
constexpr const char* kEndOldProcess =
    "exe=$(readlink \"/proc/$1/exe\") && old=$(readlink -f -- \"$2\") && [ \"$exe\" = \"$old\" ] && "
    "kill -KILL \"$1\"; exit 0";

// Run with "<name>_tmp", the program file, the update log and the log's text:
// the new file takes the program's name (-T: never moved into a folder of that
// name) and is started. A failed move starts nothing and is logged with mv's
// reason.
constexpr const char* kPutInPlaceAndStart =
    "if why=$(mv -fT -- \"$1\" \"$2\" 2>&1); then exec setsid -f \"$2\"; fi; "
    "printf '%s %s: %s\\n' \"$(date '+%d.%m.%Y %H:%M:%S')\" \"$4\" \"$why\" >>\"$3\"; exit 1";

std::string Seconds(int ms) {
    std::string s = std::to_string(ms / 1000);
    if (ms % 1000 != 0) {
        std::string frac = std::to_string(1000 + ms % 1000).substr(1);
        while (frac.back() == '0')
            frac.pop_back();
        s += "." + frac;
    }
    return s;
}

std::string DoubleBackslashes(const std::string& s) {
    std::string out;
    for (char c : s) {
        out += c;
        if (c == '\\')
            out += c;
    }
    return out;
}

void CheckForCmd(const std::string& s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || std::string("\"%'!^").find(c) != std::string::npos)
            throw std::invalid_argument("Недопустимый символ в имени для командного файла: " + s);
}

std::string Lines(std::initializer_list<std::string> lines) {
    std::string out;
    for (const auto& l : lines)
        out += (out.empty() ? "" : "\r\n") + l;
    return out;
}

} // namespace

std::string UpdSelfOld(const TUpdSelfFiles& f) { return f.folder + f.name + "_old"; }

std::string UpdSelfTemp(const TUpdSelfFiles& f) { return f.folder + f.name + "_tmp"; }

std::string UpdSelfLog(const TUpdSelfFiles& f) { return f.folder + "updself.log"; }

CmdScript UpdSelfScript(TUpdSelfKind kind, const TUpdSelfFiles& f, int waitMs) {
    const std::string program = f.folder + f.name;
    CmdScript s;
    s.Add({{"cd", "--", f.folder}});
    s.Add({{"sleep", Seconds(waitMs)}});
    if (kind == TUpdSelfKind::Moved) {
        s.Add({{"sh", "-c", kEndOldProcess, "sh", std::to_string(f.pid), UpdSelfOld(f)}});
        s.Add({{"rm", "-f", "--", UpdSelfOld(f)}});
        // A session of its own: the new program outlives this file.
        s.Add({{"setsid", "-f", program}});
    } else {
        // One rename: the program file is never missing, and a failure keeps both.
        s.Add({{"sh", "-c", kPutInPlaceAndStart, "sh", UpdSelfTemp(f), program, UpdSelfLog(f),
                "Обновление остановлено: не удалось заменить " + program + " файлом " + UpdSelfTemp(f) +
                    ", программа не запущена"}});
    }
    s.Add({{"rm", "-f", "--", f.script}});
    return s;
}

std::string UpdSelfCmdText(TUpdSelfKind kind, const TUpdSelfFiles& f) {
    CheckForCmd(f.folder);
    CheckForCmd(f.name);
    const std::string q = "\"";
    const std::string name = q + f.name + q + " ";
    if (kind == TUpdSelfKind::Moved)
        return Lines({"@echo off ", "cscript //nologo sleep.js 1500 ", "timeout 1 ",
                      "wmic process where " + q + "ProcessId=" + std::to_string(f.pid) + " and ExecutablePath='" +
                          DoubleBackslashes(f.folder) + f.name + "_old'" + q + " delete ",
                      "del " + q + f.name + "_old" + q + " ", name, "del updself.cmd "});
    const std::string temp = q + UpdSelfTemp(f) + q + " ";
    return Lines({"@echo off ", "cscript //nologo sleep.js 10000 ", "timeout 15 ", "del " + name,
                  "copy " + temp + name, "del " + temp, name, "del updself.cmd "});
}

std::string SleepJsText() {
    return Lines({"@set @x=0 /* ", "@echo off ", "cscript //nologo /e:jscript \"%~f0\" 10000 ",
                  "goto:eof */ if(isFinite(WScript.Arguments(0))) WScript.Sleep(WScript.Arguments(0))"});
}
