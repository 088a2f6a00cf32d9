#include "converter/run/UnattendedRun.h"

#include "converter/role/TParam.h"
#include "converter/run/TDBConvertor.h"
#include "framework/log/FuncsLog.h"
#include "framework/system/T_Appl.h"

#include <charconv>
#include <thread>

namespace unattended {

namespace {
// Longer would overflow the Windows build's milliseconds.
constexpr long long kMaxDelaySeconds = 2147483;
} // namespace

const std::vector<std::string>& BlockingWindowTitles() {
    static const std::vector<std::string> titles = {"Репликация (Прием)", "Репликация (Отправка)",
                                                    "Тован.Обновление"};
    return titles;
}

std::chrono::seconds StartDelay(const std::string& cfTimeout) {
    if (cfTimeout.empty())
        return std::chrono::seconds(0);
    long long seconds = -1;
    const char* end = cfTimeout.data() + cfTimeout.size();
    const auto [ptr, ec] = std::from_chars(cfTimeout.data(), end, seconds);
    if (ec != std::errc() || ptr != end || seconds < 0 || seconds > kMaxDelaySeconds) {
        WriteLog("Error: TDBBackup.RunDoBackup: Ошибка при выполнении задержки: " + cfTimeout);
        return std::chrono::seconds(0);
    }
    return std::chrono::seconds(seconds);
}

int Run(const TParam& param, const Options& options) {
    const std::chrono::seconds delay = StartDelay(param.timeout());
    if (delay.count() > 0) {
        if (options.sleep)
            options.sleep(delay);
        else
            std::this_thread::sleep_for(delay);
    }
    T_Appl::WaitFinish(BlockingWindowTitles(), options.waitFinishMs);
    return TDBConvertor::RunDoDBConvert() ? kExitOk : kExitRunFailed;
}

} // namespace unattended
