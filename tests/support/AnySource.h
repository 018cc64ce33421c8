#pragma once

#include "media/ObsHandles.h"

#include <obs.h>

#include <cstring>

// The source of that name among all of libobs's sources, the program's private ones included
// (obs_get_source_by_name sees public sources only); empty when none is left.
inline ObsSource AnySourceNamed(const char *name)
{
    struct Search {
        const char *name;
        obs_source_t *found = nullptr;
    } search{name};
    obs_enum_all_sources(
        [](void *param, obs_source_t *source) {
            auto *wanted = static_cast<Search *>(param);
            if (std::strcmp(obs_source_get_name(source), wanted->name) == 0) {
                wanted->found = obs_source_get_ref(source);
                return false;
            }
            return true;
        },
        &search);
    return ObsSource::Adopt(search.found);
}
