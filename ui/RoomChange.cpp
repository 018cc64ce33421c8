/*
 * Sends a room change, turns the answer into a message and closes or keeps the dialog page
 * accordingly. SendRoomChange does the part that may block; its answer then goes to
 * EndPageOnRoomChange, which asks RoomChangeProblem for the text and takes an empty one as
 * success.
 */
#include "ui/RoomChange.h"

#include "widgets/HostedDialog.h"

#include <QLabel>

RoomChangeAnswer SendRoomChange(IVeskUaiSession *session, const std::function<HRESULT()> &send)
{
    RoomChangeAnswer answer;
    answer.result = send();
    IVeskUaiRefusal *refusal = nullptr;
    if (FAILED(answer.result) &&
        SUCCEEDED(session->QueryInterface(IID_IVeskUaiRefusal, reinterpret_cast<void **>(&refusal)))) {
        char *message = nullptr;
        if (SUCCEEDED(refusal->GetLastRefusal(&message)) && message != nullptr) {
            answer.refusal = message;
            // The text has been copied into answer by now, so the library's memory can be given
            // back.
            session->FreeMemory(message);
        }
        refusal->Release();
    }
    return answer;
}

QString RoomChangeProblem(const RoomChangeAnswer &answer)
{
    if (SUCCEEDED(answer.result)) {
        return {};
    }
    // Checked before the timeout, so an answer that has both shows the platform's words.
    if (!answer.refusal.empty()) {
        return QStringLiteral("平台拒绝了修改：") + QString::fromStdString(answer.refusal);
    }
    if (answer.result == E_TIMEOUT_ELAPSED) {
        return QStringLiteral("平台没有及时回应，请稍后再试");
    }
    return QStringLiteral("修改失败：无法连接到平台");
}

bool EndPageOnRoomChange(QWidget *page, QLabel *hint, const RoomChangeAnswer &answer)
{
    const QString problem = RoomChangeProblem(answer);
    if (problem.isEmpty()) {
        EndHostFrame(page, 1);
        return true;
    }
    hint->setTextFormat(Qt::PlainText); // the platform's own words
    hint->setText(problem);
    return false;
}
