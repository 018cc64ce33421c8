#pragma once

#include <QString>

// The program's visual language as style-sheet blocks. Every block has one wording, here; each
// window's sheet is a page header followed by the blocks of the controls it holds.
namespace StyleBlocks {

QString CheckBox();
QString RadioButton();
QString ComboBox();
QString LineEdit();
QString KeySequenceEdit();
QString PushButton();
QString SpinBox();
QString HorizontalSlider();
QString ScrollBar();
QString ToolButton();

QString DialogPageHeader();
QString NoticePageHeader();
QString StopStreamingNoticePageHeader();
// The dialog page header without the darker button strip (the text editor has none).
QString PlainDialogPageHeader();

// Sheets for single controls.
QString PrimaryButton();
QString SecondaryButton();
QString ComboBox30();
QString ComboBox24();
QString LineEdit30();
QString SpinBox24();

// The frame of hosted dialogs.
QString FramelessDialog();

// The contents of the five style-sheet resources (LF line ends; written with CRLF into the
// resource bundle).
QString ColorDialogSheet();
QString FontDialogSheet();
QString SimpleContextMenuSheet();
QString SimpleContextMenuButtonSheet();
QString MainWindowMenuToolButtonSheet();

// A style-sheet resource as text; empty when it cannot be opened (the control then keeps Qt's look).
QString ReadStyleSheet(const QString &resource);

} // namespace StyleBlocks
