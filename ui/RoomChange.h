#pragma once

#include <QString>

class QLabel;
class QWidget;

#include <VeskUai/VeskUai.h>
#include <functional>
#include <string>

// What the platform answered to a change of the room (title, category, dialect): the result and,
// when it refused, its own words.
struct RoomChangeAnswer {
    HRESULT result = E_FAIL;
    std::string refusal;
};

// Sends the change and reads the platform's words for a refusal on the same thread (the library
// keeps them per thread). Runs off the GUI thread.
RoomChangeAnswer SendRoomChange(IVeskUaiSession *session, const std::function<HRESULT()> &send);

// What the dialog says about the answer; empty when the change was made.
QString RoomChangeProblem(const RoomChangeAnswer &answer);

// Ends the hosted dialog page with result 1 when the change was made; otherwise shows why in the
// hint and returns false: the page stays open, with what was chosen, for another try.
bool EndPageOnRoomChange(QWidget *page, QLabel *hint, const RoomChangeAnswer &answer);
