/*
 * Builds the texts a start logs after finding an interrupted run: the summary framed by star
 * lines, with the alarm of a database that does not work put before its head, and the run's name
 * and its not-yet line.
 */
#include "converter/run/InterruptedSummary.h"

#include "framework/text/Escape.h"

namespace interrupted {

Completion Summary(Outcome outcome, bool works, const std::string& head, const std::string& rest) {
    const std::string stars(86, '*');
    const std::string headline = (works ? "" : "БАЗА ДАННЫХ НЕ РАБОТАЕТ. ТРЕБУЕТСЯ ВОССТАНОВЛЕНИЕ.\r\n") + head;
    // Trailing CR LF are cut from the headline only; an empty or all-break headline becomes empty,
    // since npos + 1 is 0.
    return {outcome, headline.substr(0, headline.find_last_not_of("\r\n") + 1),
            "\r\n" + stars + "\r\n***  Summary\r\n" + std::string(86, '.') + "\r\n" + headline + rest + stars};
}

std::string RunName(const RunJournalRun& r) {
    return "Прерванная операция" + (r.operation.empty() ? "" : " \"" + text::OneLine(r.operation) + "\"") +
           (r.started.empty() ? "" : " от " + text::OneLine(r.started));
}

std::string NotYetLine(const RunJournalRun& r) {
    return RunName(r) + " еще не завершена: программа продолжит ее при следующем запуске\r\n";
}

} // namespace interrupted
