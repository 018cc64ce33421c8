/*
 * Holds the steps the source editors have in common: filling a window list, writing the settings
 * on OK, leaving on Cancel and showing a hint.
 */
#include "editors/EditorForm.h"

#include "media/ObsHandles.h"
#include "scenes/SourceKinds.h"
#include "widgets/HostedDialog.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>

#include <obs.h>

void ApplyEditorSettings(QWidget *editor, obs_source_t *source, const std::function<void(obs_data_t *)> &write)
{
    const ObsData settings(obs_data_create());
    write(settings.Get());
    // The update merges these keys into the source's settings, so a key the callback leaves out
    // keeps its earlier value.
    obs_source_update(source, settings.Get());
    // Comes last because the callback reads the editor's widgets.
    EndHostFrame(editor, 1);
}

void FillWindowList(QComboBox *box, const std::vector<DeviceEntry> &windows, obs_source_t *source)
{
    // Items go in unsorted, so a box index is also an index into the caller's vector.
    for (const DeviceEntry &window : windows) {
        box->addItem(QString::fromStdString(window.name));
    }
    const ObsData settings(obs_source_get_settings(source));
    // Only a value set explicitly counts, not a default. Returning early leaves the first item
    // selected, as the box chose it when it was added.
    if (!settings || !obs_data_has_user_value(settings.Get(), SourceKeys::CaptureWindow)) {
        return;
    }
    const std::string stored = obs_data_get_string(settings.Get(), SourceKeys::CaptureWindow);
    for (size_t i = 0; i < windows.size(); ++i) {
        if (windows[i].id == stored) {
            box->setCurrentIndex(static_cast<int>(i));
            return;
        }
    }
}

void ConnectCancel(QWidget *editor, QAbstractButton *cancelButton)
{
    QObject::connect(cancelButton, &QAbstractButton::clicked, editor, [editor] { EndHostFrame(editor, 0); });
}

QLabel *AddHintLine(QWidget *editor, QBoxLayout *layout, int index, const char *objectName)
{
    auto *hint = new QLabel(editor);
    hint->setObjectName(QLatin1String(objectName));
    hint->setStyleSheet(QStringLiteral("color: #FFD800;"));
    hint->setWordWrap(true);
    hint->setVisible(false);
    layout->insertWidget(index, hint);
    return hint;
}
