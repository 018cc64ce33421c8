#include "editors/VeskLiveWindowAssetSelectWindow.h"

#include "broadcast/MediaPipeline.h"
#include "broadcast/ObsHandles.h"
#include "broadcast/SourceKinds.h"
#include "editors/EditorForm.h"
#include "editors/WindowListForm.h"

#include <QComboBox>
#include <QPushButton>

#include <obs.h>

VeskLiveWindowAssetSelectWindow::VeskLiveWindowAssetSelectWindow(obs_source_t *source) : source(source)
{
    setObjectName(QStringLiteral("VeskLiveWindowAssetSelectWindow"));
    setWindowTitle(QStringLiteral("选择窗口"));
    {
        const ObsProperties properties(obs_source_properties(source));
        windows = ListPropertyStrings(properties.Get(), SourceKeys::CaptureWindow);
    }
    const WindowListForm form = BuildWindowListForm(
        this, {"Window", "WindowSelection", QStringLiteral("窗口列表："), QStringLiteral("直播中请保证添加的窗口处于前置窗台，请勿最小化到任务栏")},
        windows, source);
    box = form.box;
    connect(form.ok, &QPushButton::clicked, this, [this] {
        ApplyEditorSettings(this, this->source, [this](obs_data_t *settings) {
            if (const int index = box->currentIndex(); index >= 0) {
                obs_data_set_string(settings, SourceKeys::CaptureWindow, windows[static_cast<size_t>(index)].id.c_str());
            }
        });
    });
}
