#pragma once
// The mail unit and its companion: the name of the error log, two named
// value lists, the date and time formats and separators, and the sender's
// record. This program sends no mail; the unit only sets these at start-up
// and releases them at shut-down.
#include "framework/text/xyList.h"

#include <array>
#include <memory>
#include <optional>
#include <string>

// The sender's parameters; their fields belong to the sending, which this
// program does not have.
struct TParamFrom {};

struct TMailUnit {
    std::string ErrorLogName; // the executable's name without extension + ".el"
    std::array<std::unique_ptr<TNamedVariantList>, 2> Lists;
    std::string DateFormat;                  // "dd.mm.yyyy"
    std::array<std::string, 2> TimeFormats;  // "hh24:mm:ss", "hh:mm:ss"
    char DateSeparator = '\0';               // '.'
    char TimeSeparator = '\0';               // ':'
    std::optional<TParamFrom> ParamFrom;
};

TMailUnit& MailUnit();
void MailUnitStart(const std::string& executablePath);
void MailUnitEnd();
