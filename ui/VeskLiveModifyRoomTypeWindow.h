#pragma once

#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QLabel;

namespace Ui {
class VeskLiveModifyRoomTypeWindow;
}
struct IVeskUaiSession;

// Picks the room's category, child category and dialect from the platform's lists, with the
// room's current choices preselected. It opens at once and fills its lists when the platform has
// answered (in the background); until then the lists are disabled.
class VeskLiveModifyRoomTypeWindow : public QWidget {
    Q_OBJECT

public:
    explicit VeskLiveModifyRoomTypeWindow(IVeskUaiSession *session);
    ~VeskLiveModifyRoomTypeWindow() override;

private:
    struct Choices;

    void Fill(const Choices &choices);
    void CategoryChanged(int index);
    void ShowChildCategories(const std::string &preselectedId);
    void Confirm();

    std::unique_ptr<Ui::VeskLiveModifyRoomTypeWindow> ui;
    IVeskUaiSession *session;
    QLabel *hint;              // waiting, or why the platform did not take the change
    uint64_t childRequest = 0; // the newest request for a child list
    std::string roomChildCategoryId;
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
