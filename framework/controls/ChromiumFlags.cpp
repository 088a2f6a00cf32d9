/*
 * Edits and reads the engine's switches in the QTWEBENGINE_CHROMIUM_FLAGS variable.
 * AddEngineSwitch appends one argument to the variable's bytes. HasEngineSwitch splits the
 * variable back into arguments the way Qt WebEngine does and compares them by name.
 */
#include "framework/controls/ChromiumFlags.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace chromium {

namespace {

constexpr char kFlagsVariable[] = "QTWEBENGINE_CHROMIUM_FLAGS";

// The arguments as Qt WebEngine takes them from the variable: split at
// blanks outside double quotes, the quotes dropped.
QStringList Switches(const QString& flags) {
    QStringList args;
    QString arg;
    bool quoted = false;
    bool inArg = false;
    for (const QChar c : flags) {
        // A quote toggles quoting and marks an argument as begun; blanks inside quotes stay in it.
        // For example, a "b c" d gives a, b c and d.
        if (c == u'"') {
            quoted = !quoted;
            inArg = true;
        } else if (c == u' ' && !quoted) {
            if (inArg)
                args.append(arg);
            arg.clear();
            inArg = false;
        } else {
            arg += c;
            inArg = true;
        }
    }
    if (!arg.isEmpty())
        args.append(arg);
    return args;
}

QString Flags() { return QString::fromLocal8Bit(qgetenv(kFlagsVariable)); }

} // namespace

bool AddEngineSwitch(const std::string& name, const std::string& value) {
    // Refused: an empty name, a name holding a blank, a quote or '=' (it would split or be
    // misread), or a value holding a quote.
    if (name.empty() || name.find_first_of(" \"=") != std::string::npos || value.find('"') != std::string::npos)
        return false;
    std::string arg = name;
    if (!value.empty())
        arg += value.find(' ') == std::string::npos ? "=" + value : "=\"" + value + "\"";
    QByteArray flags = qgetenv(kFlagsVariable);
    if (!flags.isEmpty())
        flags += ' ';
    flags += QByteArray::fromStdString(arg);
    qputenv(kFlagsVariable, flags);
    return true;
}

bool HasEngineSwitch(const std::string& name) {
    const QString wanted = QString::fromStdString(name);
    for (const QString& arg : Switches(Flags()))
        if (arg == wanted || arg.startsWith(wanted + u'='))
            return true;
    return false;
}

} // namespace chromium
