#pragma once

#include "config/Preferences.h"
#include "media/StreamingConfiguration.h"
#include "studio/RoomPanel.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class BroadcastOutputs;
class LiveSession;
class RoomInfoFetcher;
class SavedScenes;
class SceneHistory;
class SecondShapeMix;
class SceneModel;
class StoredLoginCheck;
class WaitingCaptures;
struct IVeskUaiSession;

// What the program holds behind its main window, with no widgets: the scenes with their saved
// document and undo history, the live session and its outputs, the sign-in with the stored token,
// and the room's figures. It takes the platform session, the outputs and a clock from outside and
// announces every change; the window shows what it announces and calls it for what the streamer
// does.
class Studio : public QObject {
    Q_OBJECT

public:
    // Checking: a stored token waits for the platform's answer (the streamer is neither signed in
    // nor out, and the token stays).
    enum class SignIn { SignedOut, Checking, SignedIn };
    Q_ENUM(SignIn)
    using Clock = std::function<uint64_t()>;

    // outputs: the broadcast and the recording (the live session owns them).
    Studio(IVeskUaiSession *session, BroadcastOutputs *outputs, Clock clock, QObject *parent = nullptr);
    // Saves the scenes, then ends the live session before the scenes it shows.
    ~Studio() override;

    // Brings back the scenes of the last run (a document that cannot be read is kept aside, and
    // said) and keeps them saved from now on: a change is on disk within a second.
    void RestoreScenes();
    // Writes the scenes now when they changed (a failure is said once).
    void SaveScenes();
    // A save of the settings went (or did not go) to disk: a failure is said once, until one works.
    void NoteSettingsSaved(bool saved);

    // Checks the stored login with the platform off the GUI thread; without one, or once the
    // platform refused it, QrLoginNeeded.
    void CheckStoredLogin();
    // The QR login signed the streamer in with this token.
    void AcceptLogin(const std::string &token);
    // Ends the broadcast with the platform first, then forgets the token.
    void SignOut();
    SignIn SignInState() const { return signIn; }
    bool SignedIn() const { return signIn == SignIn::SignedIn; }

    // The stored preset's bitrate reaches the encoders.
    void ApplyEncoderSettings();
    // The stored transition takes the next scene changes.
    void ApplyTransition();
    // (Re)lays the watermark over the three scenes from the stored settings.
    void ApplyWatermark();
    // Items came or went (added, restored, brought back by undo): the watermark stays on top of
    // the picture, and every item plays at the programme's volume.
    void ItemsChanged();
    // The one place a change of the preferences takes effect, whoever made it (it follows
    // Preferences::Changed): a preset of another size resets libobs's video and keeps the layout
    // relative to the picture (a preset libobs refuses is put back), the encoders take the preset's
    // bitrate, the watermark is laid again, a device chosen anew becomes a new capture, and the
    // microphone takes its volume, mute and voice filters again.
    void ApplyPreferences(const PreferenceValues &old, const PreferenceValues &now);
    // The one-click switch between the landscape canvas and the portrait one (竖屏): stored, and
    // applied as any change of the preferences. Not while live or recording (libobs keeps the
    // canvas then): false, and the status line says so.
    bool TurnCanvas(CanvasOrientation orientation);

    SceneModel &Scenes() { return *scenes; }
    SceneHistory &History() { return *history; }
    LiveSession &Live() { return *live; }

signals:
    void SignInChanged(Studio::SignIn state);
    // A line where the room panel goes while the platform keeps the sign-in waiting (empty: none).
    void PlatformLine(const QString &line);
    // There is no stored login, or the platform refused it.
    void QrLoginNeeded();
    // The room's figures, about once a second while signed in; an empty state once signed out.
    void RoomChanged(const RoomPanelState &state);
    // A line for the status bar.
    void Message(const QString &text);

private:
    void SetSignIn(SignIn state);
    // 横竖同播: while on, the other orientation's mix is made for the canvas and handed to the live
    // session (made anew when the canvas changed); off, it goes. Kept as it is while an output
    // runs (its encoder may be taking the mix's frames).
    void FollowSecondShape();
    // The canvas changed from one preset to another: the items follow it, turned or scaled.
    void FollowCanvas(const StreamingConfiguration &before, const StreamingConfiguration &after);
    void NoteSaved(bool scenesDocument, bool saved);
    void PollRoom();

    IVeskUaiSession *session;
    std::unique_ptr<SceneModel> scenes;
    std::unique_ptr<SceneHistory> history;
    std::unique_ptr<SecondShapeMix> secondShape; // before the scenes it mixes go
    const StreamingConfiguration *secondShapePreset = nullptr;
    WaitingCaptures *waitingCaptures = nullptr;
    std::unique_ptr<SavedScenes> savedScenes;
    QTimer scenesSaveTimer;
    bool scenesUnsaved = false;
    bool settingsUnsaved = false;
    LiveSession *live = nullptr;
    SignIn signIn = SignIn::SignedOut;
    StoredLoginCheck *storedLogin = nullptr;
    RoomInfoFetcher *roomInfoFetcher = nullptr;
    QTimer roomPoll;
};
