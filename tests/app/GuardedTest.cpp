// Exceptions stop at the edges where they would end the program: Qt's delivery of an event (a
// slot, a timer), a background task and its answer.
#include "app/GuardedApplication.h"
#include "platform/Guarded.h"
#include "platform/RunInBackground.h"

#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>

namespace {

// Reading /proc of a process that ended meanwhile: what libstdc++ throws for the failed read.
[[noreturn]] void ReadOfAnEndedProcess()
{
    throw std::ios_base::failure("basic_filebuf::underflow error reading the file: No such process");
}

} // namespace

TEST(Guarded, ReturnsTheValueOrAnEmptyOneAndTheProgramGoesOn)
{
    EXPECT_EQ(platform::Guarded("a value", [] { return 7; }), 7);
    EXPECT_EQ(platform::Guarded("a failed read", []() -> int { ReadOfAnEndedProcess(); }), 0);
    EXPECT_EQ(platform::Guarded("an unknown failure", []() -> std::optional<int> { throw 42; }), std::nullopt);
    bool ran = false;
    platform::Guarded("no value", [&] {
        ran = true;
        ReadOfAnEndedProcess();
    });
    EXPECT_TRUE(ran);
}

TEST(Guarded, SlotsTimersAndBackgroundTasksThatThrowDoNotEndTheProgram)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "GuardedTest";
    char *argv[] = {name, nullptr};
    GuardedApplication application(argc, argv);

    // A timer whose slot throws: the event loop goes on to the next timer.
    QTimer::singleShot(0, [] { ReadOfAnEndedProcess(); });

    // Work that throws gives its answer an empty result; an answer that throws is stopped too.
    QThreadPool pool;
    std::optional<int> answered;
    platform::RunInBackground(
        &pool, &application, []() -> int { ReadOfAnEndedProcess(); }, [&](int value) { answered = value; });
    bool throwingAnswerRan = false;
    platform::RunInBackground(
        &pool, &application, [] { return 1; },
        [&](int) {
            throwingAnswerRan = true;
            ReadOfAnEndedProcess();
        });

    // The loop ends once both answers have come (3), or gives up after 10 s (4).
    QTimer answers;
    QObject::connect(&answers, &QTimer::timeout, [&] {
        if (answered && throwingAnswerRan) {
            QCoreApplication::exit(3);
        }
    });
    answers.start(10);
    QTimer::singleShot(10000, [] { QCoreApplication::exit(4); });
    EXPECT_EQ(application.exec(), 3) << "the event loop ended after both answers, not by the exceptions";
    EXPECT_EQ(answered, std::optional<int>(0));
    EXPECT_TRUE(throwingAnswerRan);
}
