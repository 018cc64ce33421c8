#include "widgets/PlainText.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>

namespace {

class PlainLabels : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Polish comes before a label is first shown or measured; ChildPolished when a form adds it.
        if (event->type() == QEvent::Polish || event->type() == QEvent::ChildPolished) {
            QObject *object = event->type() == QEvent::Polish ? watched : static_cast<QChildEvent *>(event)->child();
            if (auto *label = qobject_cast<QLabel *>(object);
                label != nullptr && label->textFormat() == Qt::AutoText && !label->inherits("QTipLabel")) {
                label->setTextFormat(Qt::PlainText);
            }
        }
        return false;
    }
};

} // namespace

void ShowPlainText(std::initializer_list<QLabel *> labels)
{
    for (QLabel *label : labels) {
        label->setTextFormat(Qt::PlainText);
    }
}

void ShowEveryLabelAsPlainText()
{
    static PlainLabels *filter = nullptr;
    if (filter == nullptr && QCoreApplication::instance() != nullptr) {
        filter = new PlainLabels(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(filter);
    }
}

QString PlainToolTip(const QString &text)
{
    if (text.isEmpty()) {
        return text; // no tooltip
    }
    // Rich text said so, with the text escaped: tags and entities show as they are written.
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return QStringLiteral("<qt>") + escaped + QStringLiteral("</qt>");
}
