#pragma once

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>

// Reports on the debug output, at every interval, how many frames libobs has rendered and lagged
// and how many the preview has drawn: "rendering: at <monotonic ms> frames <n> lagged <n> preview
// <n>". A diagnostic for what the preview costs the programme; the program turns it on when
// VESK_REPORT_RENDERING is set (its value is the interval in milliseconds).
class RenderingReport : public QObject {
    Q_OBJECT

public:
    RenderingReport(int intervalMs, std::function<uint64_t()> previewFrames, QObject *parent = nullptr);

private:
    void Report() const;

    std::function<uint64_t()> previewFrames;
    QTimer timer;
};
