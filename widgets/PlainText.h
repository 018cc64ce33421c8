#pragma once

#include <QString>

#include <initializer_list>

class QLabel;

// Texts from outside (the platform's replies, file and device names, the streamer's own input) are
// data, never markup: a label that shows one never reads a tag, an entity or an image of it.

// Makes the labels show whatever they are given as plain text.
void ShowPlainText(std::initializer_list<QLabel *> labels);

// Makes every label of the program plain text as it is made and before it is first shown (a
// message box's, a form's, a dialog's), so no label anywhere reads markup; the program's own texts
// hold none. Tooltips keep their own label and take PlainToolTip. Call once the application exists.
void ShowEveryLabelAsPlainText();

// A tooltip that shows the text exactly as it is (a tooltip reads markup wherever Qt guesses it).
QString PlainToolTip(const QString &text);
