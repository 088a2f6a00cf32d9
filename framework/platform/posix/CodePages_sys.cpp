#include "framework/text/CodePage.h"

namespace text {

// Linux keeps every text file in UTF-8; the Windows build answers 1251 and 866.
CodePage AnsiCodePage() { return CodePage::Utf8; }
CodePage OemCodePage() { return CodePage::Utf8; }

} // namespace text
