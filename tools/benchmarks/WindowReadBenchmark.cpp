// How long reading a window's pixels takes, per frame, for a few window sizes. Needs a display
// (xvfb-run -a -s "-screen 0 1920x1080x24" works).
#include "platform/X11Windows.h"
#include "platform/X11Display.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QWidget>

#include <cstdio>

int main(int argc, char **argv)
{
    SelectX11Platform();
    QApplication application(argc, argv);
    const int frames = argc > 1 ? std::atoi(argv[1]) : 120;
    std::printf("| window | ms per frame | frames |\n|---|---|---|\n");
    for (const QSize size : {QSize(640, 360), QSize(1280, 720), QSize(1920, 1080)}) {
        QWidget window;
        window.setWindowTitle("read benchmark");
        window.setGeometry(0, 0, size.width(), size.height());
        window.show();
        QTest::qWaitForWindowExposed(&window);
        QTest::qWait(200);
        platform::X11WindowReader reader;
        platform::WindowFrame frame;
        const auto id = static_cast<uint32_t>(window.winId());
        reader.Read(id, frame, true); // redirection and first allocation
        QElapsedTimer timer;
        timer.start();
        int read = 0;
        for (int i = 0; i < frames; ++i) {
            read += reader.Read(id, frame, true) ? 1 : 0;
        }
        std::printf("| %dx%d | %.2f | %d of %d |\n", size.width(), size.height(),
                    static_cast<double>(timer.nsecsElapsed()) / 1e6 / frames, read, frames);
    }
    return 0;
}
