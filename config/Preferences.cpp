/*
 * Hands out copies of the stored preferences and takes changes by assigning, saving and then
 * announcing them.
 */
#include "config/Preferences.h"

#include "config/ConfigurationStore.h"

Preferences &Preferences::Instance()
{
    static Preferences preferences;
    return preferences;
}

PreferenceValues Preferences::Values() const
{
    // Copies just the PreferenceValues part of the store, so the token stays out and later changes
    // do not alter the result.
    return static_cast<const PreferenceValues &>(ConfigurationStore::Instance());
}

bool Preferences::Change(const PreferenceValues &values)
{
    // Copied before the assignment, which would otherwise overwrite what Changed has to report.
    const PreferenceValues old = Values();
    static_cast<PreferenceValues &>(ConfigurationStore::Instance()) = values;
    const bool saved = ConfigurationStore::Save();
    if (!(old == values)) {
        emit Changed(old, values);
    }
    return saved;
}

bool Preferences::PutBackCanvas(int32_t index, bool portrait)
{
    // Emits no Changed, so undoing a canvas change does not set off another attempt to apply it.
    ConfigurationStore::Instance().StreamingConfigurationIndex = index;
    ConfigurationStore::Instance().PortraitCanvas = portrait;
    return ConfigurationStore::Save();
}
