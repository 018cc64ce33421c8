#pragma once

#include <QWidget>

class QLineEdit;
typedef struct obs_source obs_source_t;

// Edits a media source that plays a local video file in a loop.
class VeskLiveVideoAssetSelectWindow : public QWidget {
public:
    explicit VeskLiveVideoAssetSelectWindow(obs_source_t *source);

private:
    obs_source_t *source;
    QLineEdit *path = nullptr;
};
