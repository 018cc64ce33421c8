#pragma once

#include <QString>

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
