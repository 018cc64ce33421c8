/*
 * Offers application names in a combo box and writes the picked one into the source's settings on
 * OK. The constructor first shows just the stored name, then starts a background listing whose
 * result fills the box again through ShowApplications. Both passes offer the stored name, so OK
 * pressed before the listing ends writes that name back.
 */
#include "editors/VeskLiveApplicationAudioSelectWindow.h"

#include "editors/EditorForm.h"
#include "media/ObsHandles.h"
#include "platform/RunInBackground.h"
#include "sources/ApplicationAudioSource.h"
#include "ui_VeskLiveApplicationAudioSelectWindow.h"
#include "widgets/StyleBlocks.h"

#include <QIcon>

#include <obs.h>

#include <set>

VeskLiveApplicationAudioSelectWindow::VeskLiveApplicationAudioSelectWindow(obs_source_t *source)
    : ui(std::make_unique<Ui::VeskLiveApplicationAudioSelectWindow>()), source(source)
{
    ui->setupUi(this);
    setStyleSheet(StyleBlocks::DialogPageHeader() + StyleBlocks::ComboBox() + StyleBlocks::PushButton());
    {
        // The text belongs to the settings object, so it is copied into a std::string before this
        // block releases its reference.
        const ObsData settings(obs_source_get_settings(source));
        chosen = obs_data_get_string(settings.Get(), ApplicationKey);
    }
    ShowApplications({});
    platform::RunInBackground(
        QThreadPool::globalInstance(), this, [] { return platform::ListSoundApplications(); },
        [this](const std::vector<platform::SoundApplication> &playing) { ShowApplications(playing); });

    connect(ui->OkButton, &QPushButton::clicked, this, [this] {
        ApplyEditorSettings(this, this->source, [this](obs_data_t *settings) {
            const QString name = ui->ApplicationSelectionComboBox->currentData().toString();
            // An empty box has no current data, so the stored key is left as it was.
            if (!name.isEmpty()) {
                obs_data_set_string(settings, ApplicationKey, name.toUtf8().constData());
            }
        });
    });
    ConnectCancel(this, ui->CancelButton);
}

VeskLiveApplicationAudioSelectWindow::~VeskLiveApplicationAudioSelectWindow() = default;

void VeskLiveApplicationAudioSelectWindow::ShowApplications(const std::vector<platform::SoundApplication> &playing)
{
    QComboBox *box = ui->ApplicationSelectionComboBox;
    // Read before clear(), which drops the items together with their data.
    const QString current = box->currentData().toString();
    box->clear();
    std::set<std::string> shown;
    const auto add = [&](const std::string &name, const std::string &iconName) {
        // Two entries named "Player" give one row, with the icon of the first.
        if (name.empty() || !shown.insert(name).second) {
            return;
        }
        // Names come from the applications: the box shows them as plain text.
        box->addItem(QIcon::fromTheme(QString::fromStdString(iconName)), QString::fromStdString(name),
                     QString::fromStdString(name));
    };
    for (const platform::SoundApplication &application : playing) {
        add(application.name, application.iconName);
    }
    // Added last, so an application that is playing keeps the row with its icon and this call does
    // nothing.
    add(chosen, {});
    // In the first pass the box was empty, so the stored name is looked up. With no match the
    // first row is taken.
    const int wanted = box->findData(current.isEmpty() ? QString::fromStdString(chosen) : current);
    box->setCurrentIndex(wanted >= 0 ? wanted : 0);
}
