#include "editors/VeskLiveVideoAssetSelectWindow.h"

#include "broadcast/ObsHandles.h"
#include "config/ConfigurationStore.h"
#include "editors/EditorForm.h"
#include "ui/StyleBlocks.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <obs.h>

VeskLiveVideoAssetSelectWindow::VeskLiveVideoAssetSelectWindow(obs_source_t *source) : source(source)
{
    setObjectName(QStringLiteral("VeskLiveVideoAssetSelectWindow"));
    setWindowTitle(QStringLiteral("添加视频"));
    setMinimumSize(548, 198);
    setMaximumSize(550, 198);
    setStyleSheet(StyleBlocks::DialogPageHeader() + StyleBlocks::LineEdit() + StyleBlocks::PushButton() +
                  StyleBlocks::HorizontalSlider());

    QPushButton *choose = nullptr;
    const EditorForm form = BuildEditorForm(this, QStringLiteral("Video"), 50, {29, 32, 43}, [&](QVBoxLayout *rows) {
        auto *row = new QHBoxLayout;
        row->setObjectName(QStringLiteral("VideoSettingLayout"));
        row->setSpacing(20);
        auto *label = new QLabel(QStringLiteral("选择视频"));
        label->setObjectName(QStringLiteral("VideoSettingLabel"));
        path = new QLineEdit;
        path->setObjectName(QStringLiteral("VideoSettingLineEdit"));
        path->setFixedSize(300, 30);
        path->setStyleSheet(EditorSheets::RoundLineEdit());
        choose = new QPushButton(QStringLiteral("选择视频"));
        choose->setObjectName(QStringLiteral("VideoSettingPushButton"));
        choose->setFixedSize(88, 24);
        choose->setStyleSheet(EditorSheets::RoundButton12());
        row->addWidget(label);
        row->addWidget(path);
        row->addWidget(choose);
        rows->addLayout(row);
    });

    if (const ObsData settings(obs_source_get_settings(source)); settings) {
        path->setText(QString::fromUtf8(obs_data_get_string(settings.Get(), "local_file")));
    }
    connect(choose, &QPushButton::clicked, this, [this] {
        const QString chosen =
            QFileDialog::getOpenFileName(this, QStringLiteral("选择视频"), QString(),
                                         QStringLiteral("所有视频文件 (*.mp4 *.ts *.mov *.flv *.mkv *.avi *.gif *.webm)"));
        if (!chosen.isEmpty()) {
            path->setText(chosen);
        }
    });
    connect(form.ok, &QPushButton::clicked, this, [this] {
        ApplyEditorSettings(this, this->source, [this](obs_data_t *settings) {
            obs_data_set_string(settings, "local_file", path->text().toUtf8().constData());
            obs_data_set_bool(settings, "is_local_file", true);
            obs_data_set_bool(settings, "looping", true);
            // The decoding choice of this moment; later changes leave this source alone.
            obs_data_set_bool(settings, "hw_decode", ConfigurationStore::Instance().EnableHardwareVideoDecoding);
        });
    });
}
