#pragma once

#include "PlatformSimulator.h"
#include "uai/VeskUaiSession.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <httplib.h>
#include <string>

// The platform simulator on system-chosen ports and a session that talks to it.
struct SimulatedPlatform {
    explicit SimulatedPlatform(std::vector<std::string> tokens = {}, int autoConfirmSeconds = -1)
        : simulator([&] {
              PlatformSimulator::Options options;
              options.apiPort = 0;
              options.sitePort = 0;
              options.tokens = std::move(tokens);
              options.autoConfirmSeconds = autoConfirmSeconds;
              return options;
          }())
    {
        started = simulator.Start();
        session = new uai::VeskUaiSession(
            uai::Hosts{simulator.ApiOrigin(), simulator.SiteOrigin(), simulator.ApiOrigin(), simulator.SiteOrigin()});
    }
    ~SimulatedPlatform() { session->Release(); }

    // POST to one of the simulator's control pages.
    bool Control(const std::string &path, const std::string &body)
    {
        httplib::Client client(simulator.ApiOrigin());
        const auto reply = client.Post(path.c_str(), body, "application/json");
        return reply && reply->status == 200;
    }

    PlatformSimulator simulator;
    bool started = false;
    uai::VeskUaiSession *session = nullptr;
};

// Answers the next modal dialog once it is shown: the handler gets the active modal widget.
inline void WhenModalShown(std::function<void(QWidget *)> handler)
{
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, handler] {
        if (QWidget *modal = QApplication::activeModalWidget(); modal != nullptr && modal->isVisible()) {
            timer->stop();
            timer->deleteLater();
            handler(modal);
        }
    });
    timer->start(20);
}

// Clicks the push button of that name inside a window.
inline void Click(QWidget *window, const char *button)
{
    QTest::mouseClick(window->findChild<QPushButton *>(button), Qt::LeftButton);
}

template <typename T> T *FindTopLevel()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *found = qobject_cast<T *>(widget); found != nullptr && found->isVisible()) {
            return found;
        }
    }
    return nullptr;
}

// The names shown by the rows of the scene item list, top row first.
inline std::vector<std::string> RowNames(QListWidget *list)
{
    std::vector<std::string> names;
    for (int row = 0; row < list->count(); ++row) {
        names.push_back(
            list->itemWidget(list->item(row))->findChild<QLabel *>("DescriptionLabel")->text().toStdString());
    }
    return names;
}
