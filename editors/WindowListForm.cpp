/*
 * Builds a labelled combo box with a notice below it in code, fills it with windows and hands back
 * the two widgets the caller has to work with. The settings are only read here; connecting the OK
 * button and storing the choice are left to the caller.
 */
#include "editors/WindowListForm.h"

#include "broadcast/ObsHandles.h"
#include "broadcast/SourceKinds.h"
#include "editors/EditorForm.h"
#include "ui/StyleBlocks.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <obs.h>

WindowListForm BuildWindowListForm(QWidget *editor, const WindowListFormNames &names,
                                   const std::vector<DeviceEntry> &windows, obs_source_t *source)
{
    editor->setFixedSize(444, 215);
    editor->setStyleSheet(StyleBlocks::DialogPageHeader() + StyleBlocks::ComboBox() + StyleBlocks::PushButton());
    const QString prefix = QLatin1String(names.prefix);
    WindowListForm form;
    // The callback fills form.box by reference while BuildEditorForm lays out the rows, and the
    // call's result supplies form.ok. Both are needed before the list can be filled.
    form.ok = BuildEditorForm(editor, QLatin1String(names.kind), 20, {29, 42, 29}, [&](QVBoxLayout *rows) {
                  auto *row = new QHBoxLayout;
                  row->setObjectName(prefix + QStringLiteral("Layout"));
                  // Without spacing the label and the box take 70 + 316 = 386 of the editor's 444
                  // pixels.
                  row->setSpacing(0);
                  auto *label = new QLabel(names.labelText);
                  label->setObjectName(prefix + QStringLiteral("Label"));
                  label->setFixedWidth(70);
                  form.box = new QComboBox;
                  // The prefix gives each widget its object name: "WindowSelection" makes
                  // "WindowSelectionComboBox".
                  form.box->setObjectName(prefix + QStringLiteral("ComboBox"));
                  form.box->setFixedSize(316, 30);
                  form.box->setStyleSheet(EditorSheets::RoundComboBox());
                  row->addWidget(label);
                  row->addWidget(form.box);
                  rows->addLayout(row);
                  auto *notice = new QLabel(names.noticeText);
                  notice->setObjectName(prefix + QStringLiteral("NoticeLabel"));
                  rows->addWidget(notice);
              }).ok;

    const ObsData settings(obs_source_get_settings(source));
    // A default value does not count as a choice, so it is passed on as null. The string belongs
    // to the settings, which must stay alive until FillListBox has used it.
    const char *stored = settings && obs_data_has_user_value(settings.Get(), SourceKeys::CaptureWindow)
                             ? obs_data_get_string(settings.Get(), SourceKeys::CaptureWindow)
                             : nullptr;
    FillListBox(form.box, windows, stored);
    return form;
}
