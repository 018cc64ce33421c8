#include "editors/VeskLiveGameAssetSelectWindow.h"

#include "broadcast/MediaPipeline.h"
#include "broadcast/ObsHandles.h"
#include "broadcast/SourceKinds.h"
#include "editors/EditorForm.h"
#include "editors/WindowListForm.h"

#include <QComboBox>
#include <QPushButton>

#include <obs.h>

VeskLiveGameAssetSelectWindow::VeskLiveGameAssetSelectWindow(obs_source_t *source) : source(source)
{
    setObjectName(QStringLiteral("VeskLiveGameAssetSelectWindow"));
    setWindowTitle(QStringLiteral("选择游戏源"));
    {
        const ObsProperties properties(obs_get_source_properties(SourceKindInfoOf(SourceKind::Game).sourceId));
        windows = ListPropertyStrings(properties.Get(), SourceKeys::CaptureWindow);
    }
    const WindowListForm form = BuildWindowListForm(
        this, {"Game", "ProcessSelection", QStringLiteral("进程列表："), QStringLiteral("请先运行游戏，在下拉框中选择游戏进程")},
        windows, source);
    box = form.box;
    connect(form.ok, &QPushButton::clicked, this, [this] {
        ApplyEditorSettings(this, this->source, [this](obs_data_t *settings) {
            if (const int index = box->currentIndex(); index >= 0) {
                obs_data_set_string(settings, SourceKeys::CaptureMode, "window");
                obs_data_set_string(settings, SourceKeys::CaptureWindow, windows[static_cast<size_t>(index)].id.c_str());
            }
        });
    });
}
