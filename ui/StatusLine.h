#pragma once

#include <QLabel>

// The status line of the main window: a text cut to the room the line has, with "…" and the whole
// text as its tooltip, so that a long message never widens the window. A line that names a place
// (a saved recording) can be clicked.
class StatusLine : public QLabel {
    Q_OBJECT

public:
    explicit StatusLine(QWidget *parent = nullptr);

    // Shows the text; clickable lines emit Clicked until the next text.
    void Show(const QString &text, bool clickable = false);
    const QString &FullText() const { return fullText; }
    bool Clickable() const { return clickable; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

signals:
    void Clicked();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void Elide();

    QString fullText;
    bool clickable = false;
};
