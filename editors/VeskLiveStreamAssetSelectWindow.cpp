#include "editors/VeskLiveStreamAssetSelectWindow.h"

#include "broadcast/ObsHandles.h"
#include "editors/EditorForm.h"
#include "ui/StyleBlocks.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <obs.h>

VeskLiveStreamAssetSelectWindow::VeskLiveStreamAssetSelectWindow(obs_source_t *source) : source(source)
{
    setObjectName(QStringLiteral("VeskLiveStreamAssetSelectWindow"));
    setWindowTitle(QStringLiteral("网络视频源"));
    setFixedSize(444, 215);
    setStyleSheet(StyleBlocks::DialogPageHeader() + StyleBlocks::LineEdit() + StyleBlocks::PushButton());

    const EditorForm form = BuildEditorForm(this, QStringLiteral("Stream"), 0, {29, 60, 29}, [&](QVBoxLayout *rows) {
        auto *row = new QHBoxLayout;
        row->setObjectName(QStringLiteral("StreamUrlLayout"));
        row->setSpacing(0);
        auto *label = new QLabel(QStringLiteral("地址："));
        label->setObjectName(QStringLiteral("StreamUrlLabel"));
        label->setFixedSize(46, 30);
        url = new QLineEdit;
        url->setObjectName(QStringLiteral("StreamUrlLineEdit"));
        url->setFixedSize(340, 30);
        url->setStyleSheet(EditorSheets::RoundLineEdit());
        url->setPlaceholderText(QStringLiteral("请输入视频流URL，一般以rtmp或http开头"));
        row->addWidget(label);
        row->addWidget(url);
        rows->addLayout(row);
    });

    if (const ObsData settings(obs_source_get_settings(source)); settings) {
        url->setText(QString::fromUtf8(obs_data_get_string(settings.Get(), "input")));
    }
    connect(form.ok, &QPushButton::clicked, this, [this] {
        ApplyEditorSettings(this, this->source, [this](obs_data_t *settings) {
            obs_data_set_string(settings, "input", url->text().toUtf8().constData());
            obs_data_set_bool(settings, "is_local_file", false);
            obs_data_set_bool(settings, "looping", true);
        });
    });
}
