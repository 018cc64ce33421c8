#pragma once

#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Ui {
class VeskLiveModifyRoomTypeWindow;
}
struct IVeskUaiSession;
struct RoomInfo;

// Picks the room's category, child category and dialect from the platform's lists, with the
// room's current choices preselected.
class VeskLiveModifyRoomTypeWindow : public QWidget {
    Q_OBJECT

public:
    explicit VeskLiveModifyRoomTypeWindow(IVeskUaiSession *session);
    ~VeskLiveModifyRoomTypeWindow() override;

private:
    void CategoryChanged(int index);
    void Confirm();

    std::unique_ptr<Ui::VeskLiveModifyRoomTypeWindow> ui;
    IVeskUaiSession *session;
    RoomInfo *roomInfo = nullptr;
    std::vector<std::pair<std::string, std::string>> categories;
    std::vector<std::pair<uint64_t, std::string>> childCategories;
    std::vector<std::string> dialects;
};

// The index of the first entry equal to the wanted text byte for byte; 0 when none matches.
template <typename Range, typename Key> int PreselectedIndex(const Range &entries, const std::string &wanted, Key key)
{
    int index = 0;
    for (const auto &entry : entries) {
        if (key(entry) == wanted) {
            return index;
        }
        ++index;
    }
    return 0;
}
