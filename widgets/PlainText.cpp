#include "widgets/PlainText.h"

#include <QLabel>

void ShowPlainText(std::initializer_list<QLabel *> labels)
{
    for (QLabel *label : labels) {
        label->setTextFormat(Qt::PlainText);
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
