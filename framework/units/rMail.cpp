/*
 * Keeps the mail unit in a function-local static, filled by MailUnitStart from the executable's
 * path and returned to its defaults by MailUnitEnd.
 */
#include "framework/units/rMail.h"

#include "framework/system/T_FileName.h"

TMailUnit& MailUnit() {
    static TMailUnit unit;
    return unit;
}

void MailUnitStart(const std::string& executablePath) {
    TMailUnit& u = MailUnit();
    // The log name is the executable's file name as ExtractFileName returns it, with ".el"
    // appended.
    u.ErrorLogName = T_FileName::ExtractFileName(executablePath) + ".el";
    // Each slot gets a fresh empty list; a second start frees the earlier lists.
    for (auto& list : u.Lists)
        list = std::make_unique<TNamedVariantList>();
    u.DateFormat = "dd.mm.yyyy";
    u.TimeFormats = {"hh24:mm:ss", "hh:mm:ss"};
    u.DateSeparator = '.';
    u.TimeSeparator = ':';
    // emplace engages the optional with a default record until MailUnitEnd resets it.
    u.ParamFrom.emplace();
}

void MailUnitEnd() {
    TMailUnit& u = MailUnit();
    for (auto& list : u.Lists)
        list.reset();
    u.ErrorLogName.clear();
    u.DateFormat.clear();
    u.TimeFormats = {};
    u.DateSeparator = '\0';
    u.TimeSeparator = '\0';
    u.ParamFrom.reset();
}
