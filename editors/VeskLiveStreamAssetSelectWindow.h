#pragma once

#include <QWidget>

class QLineEdit;
typedef struct obs_source obs_source_t;

// Edits a media source that plays a network stream.
class VeskLiveStreamAssetSelectWindow : public QWidget {
public:
    explicit VeskLiveStreamAssetSelectWindow(obs_source_t *source);

private:
    obs_source_t *source;
    QLineEdit *url = nullptr;
};
