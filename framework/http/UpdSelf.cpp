#include "framework/http/UpdSelf.h"

#include "framework/text/Escape.h"

#include <stdexcept>

namespace {

// Run with the pid and the "_old" name: ends that process only while its
// executable is that very file, so a pid taken over by another program is
// never touched.
constexpr const char* kEndOldProcess =
    "exe=$(readlink \"/proc/$1/exe\") && old=$(readlink -f -- \"$2\") && [ \"$exe\" = \"$old\" ] && "
    "kill -KILL \"$1\"; exit 0";

// Appends "<date time> <text>: <why>" to the update log ("$2"), the text
// being the positional parameter named, and fails. One record is one line:
// the texts come escaped, and the control characters of why (a tool's words,
// which may quote a name) become blanks.
std::string LogAndFail(const std::string& textParameter) {
    return "why=$(printf '%s' \"$why\" | LC_ALL=C tr '\\001-\\037\\177' ' '); "
           "printf '%s %s: %s\\n' \"$(date '+%d.%m.%Y %H:%M:%S')\" \"$" + textParameter +
           "\" \"$why\" >>\"$2\"; exit 1";
}

// Run with the program file, the update log and the text of a failed start:
// starts the program in a session of its own, without the update's lock, and
// waits until its process runs another executable than this shell or setsid
// (the program started) or has ended, when only the status 0 counts as a
// start. A program that is a script of this very shell is known only by its
// end, and waited for 10 s at most.
std::string StartAndCheck() {
    return "self=$(readlink \"/proc/$$/exe\"); via=$(readlink -f -- \"$(command -v setsid)\"); "
           "setsid \"$1\" " + std::to_string(kUpdSelfLockFd) + ">&- & p=$!; n=0; "
           "while exe=$(readlink \"/proc/$p/exe\" 2>/dev/null) && "
           "{ [ \"$exe\" = \"$self\" ] || [ \"$exe\" = \"$via\" ]; } && [ $n -lt 100 ]; do "
           "n=$((n+1)); sleep 0.1; done; "
           "[ -n \"$exe\" ] && exit 0; wait \"$p\" && exit 0; why=\"код завершения $?\"; " + LogAndFail("3");
}

// Run as StartAndCheck, then "<name>_tmp" and the text of a failed move: the
// new file takes the program's name first (-T: never moved into a folder of
// that name). A failed move starts nothing and is logged with mv's reason.
std::string PutInPlaceAndStart() {
    return "if ! why=$(mv -fT -- \"$4\" \"$1\" 2>&1); then " + LogAndFail("5") + "; fi; " + StartAndCheck();
}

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

std::string UpdSelfLock(const TUpdSelfFiles& f) { return f.folder + f.name + ".updlock"; }

CmdScript UpdSelfScript(TUpdSelfKind kind, const TUpdSelfFiles& f, int waitMs) {
    const std::string program = f.folder + f.name;
    // The log's texts name the files escaped: a name's line break must not
    // start a line of the log.
    const std::string shown = text::EscapeControls(program);
    const std::string notStarted = "Обновление: не удалось запустить программу " + shown;
    CmdScript s;
    s.Add({{"cd", "--", f.folder}});
    s.Add({{"sleep", Seconds(waitMs)}});
    if (kind == TUpdSelfKind::Moved) {
        s.Add({{"sh", "-c", kEndOldProcess, "sh", std::to_string(f.pid), UpdSelfOld(f)}});
        s.Add({{"rm", "-f", "--", UpdSelfOld(f)}});
        // A session of its own: the new program outlives this file.
        s.Add({{"sh", "-c", StartAndCheck(), "sh", program, UpdSelfLog(f), notStarted}});
    } else {
        // One rename: the program file is never missing, and a failure keeps both.
        s.Add({{"sh", "-c", PutInPlaceAndStart(), "sh", program, UpdSelfLog(f), notStarted, UpdSelfTemp(f),
                "Обновление остановлено: не удалось заменить " + shown + " файлом " +
                    text::EscapeControls(UpdSelfTemp(f)) + ", программа не запущена"}});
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
