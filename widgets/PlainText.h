#pragma once

#include <QString>

#include <initializer_list>

class QLabel;

// Texts from outside (the platform's replies, file and device names, the streamer's own input) are
// data, never markup: a label that shows one never reads a tag, an entity or an image of it.

// Makes the labels show whatever they are given as plain text.
void ShowPlainText(std::initializer_list<QLabel *> labels);

// A tooltip that shows the text exactly as it is (a tooltip reads markup wherever Qt guesses it).
QString PlainToolTip(const QString &text);
