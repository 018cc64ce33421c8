#pragma once

#include <QApplication>

// The program's application: an exception thrown from any slot, timer or event handler of the GUI
// thread is stopped where Qt delivers the event (written to the debug output), and the program
// goes on instead of ending the show.
class GuardedApplication : public QApplication {
public:
    GuardedApplication(int &argc, char **argv) : QApplication(argc, argv) {}

    bool notify(QObject *receiver, QEvent *event) override;
};
