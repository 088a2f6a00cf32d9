// The loading frame's "X" over a download from the loopback server: pressed
// while the file comes, it stops the transfer, and nothing of the file is left.
#include "framework/controls/TLoadingFrame.h"
#include "framework/controls/TLoadingFrameHost.h"
#include "framework/http/T_Http.h"
#include "framework/qt/QtMainThread.h"
#include "tests/framework/http/HttpFixture.h"
#include "tests/support/TestHttpServer.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;

class DownloadCancel : public HttpFixture {};

TEST_F(DownloadCancel, TheFramesXStopsTheDownloadAndLeavesNoFile) {
    QWidget window;
    window.resize(600, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QtMainThread mainThread;
    TLoadingFrameHost host(&window);
    testsupport::TestHttpServer server;
    // 64 MB at 256 KB a quarter second: a minute's transfer.
    server.Script("/kit.zip", testsupport::HttpScript().PatternSize(64u << 20).PaceChunk(256u << 10).PaceDelayMs(250));
    const std::string target = root_ / "kit.zip";

    // The user presses "X" once the frame shows that the file is coming.
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> pressed;
    QTimer user;
    user.setInterval(20);
    QObject::connect(&user, &QTimer::timeout, [&] {
        TLoadingFrame* frame = host.DownloadFrame();
        if (pressed || frame == nullptr || frame->ivRate <= 0)
            return;
        QTest::mouseClick(frame->ButtonCancel, Qt::LeftButton);
        pressed = Clock::now();
    });
    user.start();
    const std::string result =
        T_Http::DownloadFile(server.Url() + "/kit.zip", target, &host, uwUpdate, "", "", "", 3, &mainThread);
    const auto stopped = Clock::now();
    user.stop();

    ASSERT_TRUE(pressed) << result;
    // Nominally well within a second; the bound leaves room for a loaded machine.
    EXPECT_LT(stopped - *pressed, std::chrono::seconds(5));
    EXPECT_EQ(result, "Загрузка файла " + target + " отменена пользователем");
    EXPECT_FALSE(fs::exists(target));
    for (const auto& e : fs::directory_iterator(root_.path()))
        EXPECT_NE(e.path().extension(), ".part") << e.path();
    EXPECT_EQ(server.Hits("/kit.zip"), 1) << "a cancelled download is not tried again";
    QApplication::processEvents();
    EXPECT_EQ(host.DownloadFrame(), nullptr) << "the frame goes with the download";
}
