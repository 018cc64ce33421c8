#pragma once

#include <obs.h>

#include <utility>

// Owners of libobs objects. A reference-counted handle holds exactly one reference: Adopt takes
// a reference libobs handed us, Share takes a new one on an object we only borrow. There is no
// implicit conversion back to the raw pointer, so a reference cannot leak or be released twice.
template <typename T, T *(*GetRef)(T *), void (*ReleaseRef)(T *)> class ObsRef {
public:
    ObsRef() noexcept = default;
    ~ObsRef() { Reset(); }

    static ObsRef Adopt(T *object) noexcept
    {
        ObsRef handle;
        handle.object = object;
        return handle;
    }
    static ObsRef Share(T *object) noexcept { return Adopt(object != nullptr ? GetRef(object) : nullptr); }

    ObsRef(const ObsRef &) = delete;
    ObsRef &operator=(const ObsRef &) = delete;
    ObsRef(ObsRef &&other) noexcept : object(std::exchange(other.object, nullptr)) {}
    ObsRef &operator=(ObsRef &&other) noexcept
    {
        if (this != &other) {
            Reset();
            object = std::exchange(other.object, nullptr);
        }
        return *this;
    }

    ObsRef Clone() const noexcept { return Share(object); }
    T *Get() const noexcept { return object; }
    explicit operator bool() const noexcept { return object != nullptr; }
    void Reset() noexcept
    {
        if (object != nullptr) {
            ReleaseRef(std::exchange(object, nullptr));
        }
    }

private:
    T *object = nullptr;
};

// Owners of objects with a single owner (or whose extra references we never take).
template <typename T, void (*Destroy)(T *)> class ObsUnique {
public:
    ObsUnique() noexcept = default;
    explicit ObsUnique(T *object) noexcept : object(object) {}
    ~ObsUnique() { Reset(); }
    ObsUnique(const ObsUnique &) = delete;
    ObsUnique &operator=(const ObsUnique &) = delete;
    ObsUnique(ObsUnique &&other) noexcept : object(std::exchange(other.object, nullptr)) {}
    ObsUnique &operator=(ObsUnique &&other) noexcept
    {
        if (this != &other) {
            Reset();
            object = std::exchange(other.object, nullptr);
        }
        return *this;
    }

    T *Get() const noexcept { return object; }
    explicit operator bool() const noexcept { return object != nullptr; }
    void Reset(T *replacement = nullptr) noexcept
    {
        if (object != nullptr) {
            Destroy(object);
        }
        object = replacement;
    }

private:
    T *object = nullptr;
};

namespace obs_handles_detail {
inline obs_sceneitem_t *SceneItemGetRef(obs_sceneitem_t *item)
{
    obs_sceneitem_addref(item);
    return item;
}
} // namespace obs_handles_detail

using ObsSource = ObsRef<obs_source_t, obs_source_get_ref, obs_source_release>;
using ObsScene = ObsRef<obs_scene_t, obs_scene_get_ref, obs_scene_release>;
using ObsSceneItem = ObsRef<obs_sceneitem_t, obs_handles_detail::SceneItemGetRef, obs_sceneitem_release>;
using ObsOutput = ObsRef<obs_output_t, obs_output_get_ref, obs_output_release>;
using ObsEncoder = ObsRef<obs_encoder_t, obs_encoder_get_ref, obs_encoder_release>;
using ObsService = ObsRef<obs_service_t, obs_service_get_ref, obs_service_release>;

namespace obs_handles_detail {
// Textures belong to the graphics context, which destroying one enters (it may already be entered:
// the context counts its entries).
inline void DestroyTexture(gs_texture_t *texture)
{
    obs_enter_graphics();
    gs_texture_destroy(texture);
    obs_leave_graphics();
}
inline void DestroyTexRender(gs_texrender_t *render)
{
    obs_enter_graphics();
    gs_texrender_destroy(render);
    obs_leave_graphics();
}
// A view's mixes go before the view.
inline void DestroyView(obs_view_t *view)
{
    obs_view_remove(view);
    obs_view_destroy(view);
}
inline void DestroyStageSurface(gs_stagesurf_t *surface)
{
    obs_enter_graphics();
    gs_stagesurface_destroy(surface);
    obs_leave_graphics();
}
} // namespace obs_handles_detail

using ObsData = ObsUnique<obs_data_t, obs_data_release>;
using ObsDataArray = ObsUnique<obs_data_array_t, obs_data_array_release>;
using ObsProperties = ObsUnique<obs_properties_t, obs_properties_destroy>;
using ObsDisplay = ObsUnique<obs_display_t, obs_display_destroy>;
using ObsVolmeter = ObsUnique<obs_volmeter_t, obs_volmeter_destroy>;
using GsTexture = ObsUnique<gs_texture_t, obs_handles_detail::DestroyTexture>;
using GsTexRender = ObsUnique<gs_texrender_t, obs_handles_detail::DestroyTexRender>;
using GsStageSurface = ObsUnique<gs_stagesurf_t, obs_handles_detail::DestroyStageSurface>;
using ObsView = ObsUnique<obs_view_t, obs_handles_detail::DestroyView>;
