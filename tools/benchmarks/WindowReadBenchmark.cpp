// What reading a window's pixels costs: per frame for a few window sizes, and per second of a
// 30 fps capture of a 1920x1080 window that does not change and of one that changes every frame.
// Needs a display (xvfb-run -a -s "-screen 0 1920x1080x24" works).
#include "platform/X11Display.h"
#include "platform/X11Windows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace {

// Paints itself in another colour on each update.
class ColourWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromHsv(static_cast<int>(paints++ * 7 % 360), 255, 255));
    }

private:
    uint64_t paints = 0;
};

double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// CPU seconds the X server has used so far; 0 when it is not found.
double ServerCpuSeconds()
{
    const QString display = qEnvironmentVariable("DISPLAY").section('.', 0, 0);
    QProcess pgrep;
    pgrep.start("pgrep", {"-f", "^Xvfb " + display + "( |$)"});
    pgrep.waitForFinished();
    const QString pid = QString::fromLatin1(pgrep.readAllStandardOutput()).split('\n').value(0).trimmed();
    std::ifstream stat("/proc/" + pid.toStdString() + "/stat");
    std::string field;
    for (int i = 0; i < 13 && stat >> field; ++i) {
    }
    long user = 0, system = 0;
    stat >> user >> system;
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Reads the window 30 times a second for the given time on a thread of its own, as the window
// capture does; returns the reader thread's CPU seconds and the frames it got.
std::pair<double, int> Capture(uint32_t id, std::chrono::seconds duration)
{
    double cpu = 0;
    int frames = 0;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        platform::X11WindowReader windows;
        platform::WindowFrame frame;
        const double start = ThreadCpuSeconds();
        auto next = std::chrono::steady_clock::now();
        const auto end = next + duration;
        while (next < end) {
            frames += windows.Read(id, frame, true) == platform::X11WindowReader::Result::Read ? 1 : 0;
            next += std::chrono::microseconds(33333);
            std::this_thread::sleep_until(next);
        }
        cpu = ThreadCpuSeconds() - start;
        done = true;
    });
    while (!done) {
        QTest::qWait(5); // the window goes on painting
    }
    reader.join();
    return {cpu, frames};
}

} // namespace

int main(int argc, char **argv)
{
    SelectX11Platform();
    QApplication application(argc, argv);
    const int frames = argc > 1 ? std::atoi(argv[1]) : 120;
    {
        platform::X11WindowReader windows;
        std::printf("shared memory: %s, change watch: %s\n\n", windows.UsesSharedMemory() ? "yes" : "no",
                    windows.WatchesChanges() ? "yes" : "no");
    }

    std::printf("| window that changes each read | ms per frame | frames read |\n|---|---|---|\n");
    for (const QSize size : {QSize(640, 360), QSize(1280, 720), QSize(1920, 1080)}) {
        ColourWindow window;
        window.setWindowTitle("read benchmark");
        window.setGeometry(0, 0, size.width(), size.height());
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) {
            return 1;
        }
        platform::X11WindowReader reader;
        platform::WindowFrame frame;
        const auto id = static_cast<uint32_t>(window.winId());
        (void)reader.Read(id, frame, true); // redirection and first allocation
        qint64 elapsed = 0;
        int read = 0;
        for (int i = 0; i < frames; ++i) {
            window.repaint();
            QElapsedTimer timer;
            timer.start();
            read += reader.Read(id, frame, true) == platform::X11WindowReader::Result::Read ? 1 : 0;
            elapsed += timer.nsecsElapsed();
        }
        std::printf("| %dx%d | %.2f | %d of %d |\n", size.width(), size.height(),
                    static_cast<double>(elapsed) / 1e6 / frames, read, frames);
    }

    const std::chrono::seconds duration(argc > 2 ? std::atoi(argv[2]) : 10);
    std::printf("\n| 1920x1080 window, 30 reads/s for %llds | reader CPU %% | X server CPU %% | frames read |\n"
                "|---|---|---|---|\n",
                static_cast<long long>(duration.count()));
    for (const bool changing : {false, true}) {
        ColourWindow window;
        window.setWindowTitle("read benchmark");
        window.setGeometry(0, 0, 1920, 1080);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) {
            return 1;
        }
        QTimer repaint;
        QObject::connect(&repaint, &QTimer::timeout, &window, [&window] { window.update(); });
        if (changing) {
            repaint.start(33);
        }
        const double server = ServerCpuSeconds();
        const auto [cpu, read] = Capture(static_cast<uint32_t>(window.winId()), duration);
        const double seconds = static_cast<double>(duration.count());
        std::printf("| %s | %.1f | %.1f | %d |\n", changing ? "changes every frame" : "does not change",
                    100 * cpu / seconds, 100 * (ServerCpuSeconds() - server) / seconds, read);
    }
    return 0;
}
