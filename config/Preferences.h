#pragma once

#include "config/PreferenceValues.h"

#include <QObject>

// The preferences' one way in: typed reads of the stored values and one change, saved with the
// store's documents (UserData/Preference, its keys as they are) and announced, so that one place
// applies it whoever made it.
class Preferences : public QObject {
    Q_OBJECT

public:
    static Preferences &Instance();

    PreferenceValues Values() const;
    // Stores the values, saves the documents and announces the change when there was one; false
    // when the documents could not be written (the values hold all the same until the end).
    bool Change(const PreferenceValues &values);
    // The canvas's values put back after a change could not be applied (libobs refused the preset).
    bool PutBackCanvas(int32_t index, bool portrait);

signals:
    void Changed(const PreferenceValues &old, const PreferenceValues &now);

private:
    Preferences() = default;
};
