// What changing a large outlined text costs the picture and the window: a 200-character text at
// size 72 with a 4-pixel outline is shown in the programme at 720p30 and changed ten times in a
// row from the GUI thread. Prints the frames libobs rendered and lagged from the first change
// until the last text is up, that time, and the longest gap between ticks of a 5 ms GUI timer.
//   TextSourceBenchmark [characters] [changes]
#include "app/MediaStartup.h"
#include "media/ObsHandles.h"
#include "media/ObsRuntime.h"
#include "platform/X11Display.h"
#include "sources/TextSource.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <obs.h>

#include <algorithm>
#include <cstdio>

namespace {

ObsData TextSettings(const QString &text)
{
    ObsData settings(obs_data_create());
    obs_data_set_string(settings.Get(), "text", text.toUtf8().constData());
    const ObsData font(obs_data_create());
    obs_data_set_string(font.Get(), "face", "WenQuanYi Micro Hei");
    obs_data_set_int(font.Get(), "size", 72);
    obs_data_set_obj(settings.Get(), "font", font.Get());
    obs_data_set_bool(settings.Get(), "outline", true);
    obs_data_set_int(settings.Get(), "outline_size", 4);
    return settings;
}

QString Text(int characters, int variant)
{
    const QString alphabet = QStringLiteral("维斯克直播伴侣欢迎大家来到直播间ABCxyz0123456789");
    QString text;
    for (int i = 0; i < characters; ++i) {
        text += alphabet[(i * 7 + variant) % alphabet.size()];
        if (i % 40 == 39) {
            text += '\n';
        }
    }
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    const int characters = argc > 1 ? std::atoi(argv[1]) : 200;
    const int changes = argc > 2 ? std::atoi(argv[2]) : 10;
    SelectX11Platform();
    QApplication application(argc, argv);
    QTemporaryDir folder;
    if (!StartMediaPipeline(folder.path().toStdString() + "/PluginConfig", 2, "", "")) {
        return 1;
    }
    {
        const ObsSource text = ObsSource::Adopt(
            obs_source_create(TextSourceId, "benchmark text", TextSettings(QStringLiteral("准备")).Get(), nullptr));
        obs_set_output_source(0, text.Get());
        QTest::qWait(1000);

        qint64 longest = 0, last = -1;
        QElapsedTimer clock;
        QTimer probe;
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            if (last >= 0) {
                longest = std::max(longest, now - last - 5);
            }
            last = now;
        });
        clock.start();
        probe.start(5);
        QTest::qWait(50);

        const uint32_t framesBefore = obs_get_total_frames();
        const uint32_t laggedBefore = obs_get_lagged_frames();
        const uint32_t widthBefore = obs_source_get_width(text.Get());
        QElapsedTimer changing;
        changing.start();
        for (int i = 0; i < changes; ++i) {
            obs_source_update(text.Get(), TextSettings(Text(characters, i)).Get());
        }
        const bool up = QTest::qWaitFor([&] { return obs_source_get_width(text.Get()) != widthBefore; }, 120000);
        const qint64 upAfter = changing.elapsed();
        QTest::qWait(500);
        probe.stop();
        std::printf("| characters | changes | text up after ms | frames rendered | lagged | longest GUI stall ms |\n"
                    "|---|---|---|---|---|---|\n");
        std::printf("| %d | %d | %s | %u | %u | %lld |\n", characters, changes,
                    up ? QByteArray::number(upAfter).constData() : "never", obs_get_total_frames() - framesBefore,
                    obs_get_lagged_frames() - laggedBefore, static_cast<long long>(longest));
        obs_set_output_source(0, nullptr);
    }
    ShutdownObs();
    return 0;
}
