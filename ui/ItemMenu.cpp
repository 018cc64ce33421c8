/*
 * Changes how scene items lie on the canvas and offers these changes in a context menu. An
 * arrangement reads the item's position, scale and rotation, works out a new placement, writes it
 * back in one update and hands the old state to the history. Newly added items take the same path
 * once their source has a size, but without a history. The menu stays open after ShowItemMenu has
 * returned, so its entries look at the item again when they are clicked.
 */
#include "ui/ItemMenu.h"

#include "scenes/ItemArranging.h"
#include "scenes/ItemSizeWatch.h"
#include "scenes/SceneDocument.h"
#include "scenes/SceneHistory.h"

#include <QMenu>

#include <obs.h>

#include <memory>

namespace {

ItemPlacement Arranged(const ItemPlacement &frame, ItemArrangement arrangement, uint32_t width, uint32_t height,
                       float canvasWidth, float canvasHeight)
{
    switch (arrangement) {
    case ItemArrangement::Fit:
        return FitToCanvas(frame, width, height, canvasWidth, canvasHeight);
    case ItemArrangement::Stretch:
        return StretchToCanvas(frame, width, height, canvasWidth, canvasHeight);
    case ItemArrangement::Centre:
        return CentreOnCanvas(frame, width, height, canvasWidth, canvasHeight);
    case ItemArrangement::ResetSize:
        return ResetSize(frame, width, height);
    case ItemArrangement::FlipHorizontally:
        return FlipHorizontally(frame, width, height);
    case ItemArrangement::FlipVertically:
        return FlipVertically(frame, width, height);
    case ItemArrangement::TurnClockwise:
        return Rotate(frame, width, height, 90);
    case ItemArrangement::TurnAnticlockwise:
        return Rotate(frame, width, height, -90);
    }
    // A value outside the enum leaves the placement as it was.
    return frame;
}

constexpr const char *MenuSheet = R"(QMenu {
    background: #2E3133;
    border: 1px solid #45484A;
    color: #FFFFFF;
    font-family: "Microsoft YaHei";
    font-size: 12px;
    padding: 4px 0px;
}
QMenu::item {
    padding: 6px 28px 6px 20px;
}
QMenu::item:selected {
    background: #3D4144;
    color: #FFD800;
}
QMenu::separator {
    height: 1px;
    background: #45484A;
    margin: 4px 10px;
}
)";

} // namespace

void ArrangeItem(obs_sceneitem_t *item, ItemArrangement arrangement, SceneHistory *history)
{
    obs_video_info video{};
    // Without a running video output there is no canvas to measure against, so the item stays
    // untouched.
    if (item == nullptr || !obs_get_video_info(&video)) {
        return;
    }
    // This call adds no reference, so the source must not be released here.
    obs_source_t *source = obs_sceneitem_get_source(item);
    vec2 position, scale;
    obs_sceneitem_get_pos(item, &position);
    obs_sceneitem_get_scale(item, &scale);
    // The placement's order is x, y, scale x, scale y, rotation. The canvas is the base size, not
    // the scaled output size.
    const ItemPlacement frame = Arranged({position.x, position.y, scale.x, scale.y, obs_sceneitem_get_rot(item)},
                                         arrangement, obs_source_get_width(source), obs_source_get_height(source),
                                         static_cast<float>(video.base_width), static_cast<float>(video.base_height));
    // Has to be saved before the setters below, or undo would bring back the new place.
    ObsData before = SaveItemPlace(item);
    // The extra braces reach through the union and the struct inside vec2.
    const vec2 newPosition{{{frame.x, frame.y}}}, newScale{{{frame.scaleX, frame.scaleY}}};
    // Between begin and end OBS holds back the item's transform, so the three setters cause one
    // recalculation and no half-changed state is drawn.
    obs_sceneitem_defer_update_begin(item);
    obs_sceneitem_set_rot(item, frame.rotation);
    obs_sceneitem_set_scale(item, &newScale);
    obs_sceneitem_set_pos(item, &newPosition);
    obs_sceneitem_defer_update_end(item);
    // Without a history the change is made just the same, but can't be undone as a step of its
    // own.
    if (history != nullptr) {
        history->Placed(item, std::move(before));
    }
}

void FitWhenSizedLarger(QObject *context, ObsSceneItem item)
{
    // The callback may run after this function has returned, so it works on the item it is given
    // and reads the canvas size afresh.
    WhenSized(context, std::move(item), [](obs_sceneitem_t *held, uint32_t width, uint32_t height) {
        obs_video_info video{};
        if (!obs_get_video_info(&video)) {
            return;
        }
        vec2 position, scale;
        obs_sceneitem_get_pos(held, &position);
        obs_sceneitem_get_scale(held, &scale);
        // Measures the item as it lies, with its scale and rotation, because a large source may
        // already be scaled down.
        const ItemBounds bounds =
            BoundsOf({position.x, position.y, scale.x, scale.y, obs_sceneitem_get_rot(held)}, width, height);
        // Half a pixel of slack absorbs rounding: on a 1920 wide canvas 1920.4 is left alone and
        // 1920.6 is fitted. One side being too large is enough.
        if (bounds.Width() > static_cast<float>(video.base_width) + 0.5f ||
            bounds.Height() > static_cast<float>(video.base_height) + 0.5f) {
            ArrangeItem(held, ItemArrangement::Fit, nullptr);
        }
    });
}

void MirrorWhenSized(QObject *context, ObsSceneItem item, bool horizontally, bool vertically)
{
    // The flags are captured by value, as the callback can outlive this call. With both set, the
    // second flip starts from the placement the first one wrote.
    WhenSized(context, std::move(item), [horizontally, vertically](obs_sceneitem_t *held, uint32_t, uint32_t) {
        if (horizontally) {
            ArrangeItem(held, ItemArrangement::FlipHorizontally, nullptr);
        }
        if (vertically) {
            ArrangeItem(held, ItemArrangement::FlipVertically, nullptr);
        }
    });
}

QMenu *ShowItemMenu(QWidget *parent, QPoint globalPosition, ObsSceneItem item, SceneHistory &history)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("ItemMenu"));
    // The menu deletes itself on closing, so the returned pointer is good only until then.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setStyleSheet(QLatin1String(MenuSheet));
    // The item may leave its scene while the menu is open (undo, another window): then nothing happens.
    auto held = std::make_shared<ObsSceneItem>(std::move(item));
    // Each entry's handler copies this lambda, and the copies share the one handle through the
    // shared pointer.
    const auto live = [held]() -> obs_sceneitem_t * {
        return obs_sceneitem_get_scene(held->Get()) != nullptr ? held->Get() : nullptr;
    };
    // A null text marks a separator, and the arrangement beside it is not used.
    const std::pair<const char *, ItemArrangement> arrangements[] = {
        {"适应画面", ItemArrangement::Fit},
        {"拉伸至画面", ItemArrangement::Stretch},
        {"居中", ItemArrangement::Centre},
        {"原始大小", ItemArrangement::ResetSize},
        {nullptr, ItemArrangement::Fit},
        {"水平翻转", ItemArrangement::FlipHorizontally},
        {"垂直翻转", ItemArrangement::FlipVertically},
        {"顺时针旋转 90°", ItemArrangement::TurnClockwise},
        {"逆时针旋转 90°", ItemArrangement::TurnAnticlockwise},
    };
    for (const auto &[text, arrangement] : arrangements) {
        if (text == nullptr) {
            menu->addSeparator();
            continue;
        }
        // The menu is the context, so the handlers go when it does. The history is held by
        // reference and must outlive the menu. The arrangement is copied by name because C++17
        // can't capture a structured binding directly.
        QObject::connect(menu->addAction(QString::fromUtf8(text)), &QAction::triggered, menu,
                         [live, arrangement = arrangement, &history] {
                             if (obs_sceneitem_t *target = live()) {
                                 ArrangeItem(target, arrangement, &history);
                             }
                         });
    }
    menu->addSeparator();
    QObject::connect(menu->addAction(QStringLiteral("删除")), &QAction::triggered, menu, [live, &history] {
        if (obs_sceneitem_t *target = live()) {
            history.Remove(target); // the history tells the rows
        }
    });
    // Returns at once, unlike exec(), which is why the menu lives on the heap.
    menu->popup(globalPosition);
    return menu;
}
