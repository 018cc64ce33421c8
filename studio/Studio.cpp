/*
 * Ties the stored settings, the scenes, the live session and the sign-in together and reports what
 * happens through signals. A changed preference comes back from Preferences::Changed into
 * ApplyPreferences, which resets the video if needed and then runs the Apply methods and
 * FollowSecondShape. These read Preferences themselves, so they can also run alone. Sign-in
 * changes pass through SetSignIn, and the save results of scenes and settings meet in NoteSaved.
 * SaveScenes writes nothing until RestoreScenes has run. Destruction goes from the live session
 * back to the scenes, because the mix and the history refer to them.
 */
#include "studio/Studio.h"

#include "broadcast/LiveSession.h"
#include "config/ConfigurationStore.h"
#include "config/Preferences.h"
#include "media/MediaPipeline.h"
#include "media/SoftwareRendering.h"
#include "media/StreamingConfiguration.h"
#include "media/ThreadChoice.h"
#include "platform/DebugOutput.h"
#include "scenes/OrientationPlaces.h"
#include "scenes/SavedScenes.h"
#include "scenes/SceneDocument.h"
#include "scenes/SceneHistory.h"
#include "scenes/SceneModel.h"
#include "scenes/WatermarkPlace.h"
#include "studio/ChosenPreset.h"
#include "studio/RoomInfoFetcher.h"
#include "studio/SecondShapeMix.h"
#include "studio/StoredLoginCheck.h"
#include "studio/StoredSound.h"
#include "studio/WaitingCaptures.h"
#include "studio/WatermarkImage.h"

#include <obs.h>

#include <filesystem>

namespace {

constexpr int ScenesSaveIntervalMs = 1000;
constexpr int RoomPollIntervalMs = 1000;

} // namespace

Studio::Studio(IVeskUaiSession *session, BroadcastOutputs *outputs, Clock clock, QObject *parent)
    : QObject(parent), session(session), scenes(std::make_unique<SceneModel>()),
      history(std::make_unique<SceneHistory>(*scenes))
{
    // The live session reads the stored settings, whether the platform has signed the streamer in,
    // and the program's clock.
    live =
        new LiveSession(session, outputs,
                        {[this] {
                             // Read at each call, so the session gets the settings of that moment
                             // and not those of construction.
                             const PreferenceValues preferences = Preferences::Instance().Values();
                             // 横竖同播 records the second picture beside the show.
                             return LiveSession::Settings{
                                 SignedIn(), preferences.EnableAutomaticRecording || preferences.EnableDualOrientation,
                                 preferences.RecordingPath, preferences.EnableDynamicBitrate,
                                 VideoEncoderChoiceFromName(preferences.VideoEncoder)};
                         },
                         std::move(clock)},
                        this);
    // Undo goes through the steps of the canvas's orientation.
    if (obs_video_info video{}; obs_get_video_info(&video)) {
        // Without running video the query fails, and the history keeps the orientation it started
        // with.
        history->SetOrientation(OrientationOf(video.base_width, video.base_height));
    }
    // Needs live, so it cannot move above the session's construction.
    ApplyEncoderSettings();
    ApplyTransition();
    connect(live, &LiveSession::Message, this, &Studio::Message);

    roomInfoFetcher = new RoomInfoFetcher(session, this);
    connect(roomInfoFetcher, &RoomInfoFetcher::Fetched, this, [this](const RoomPanelState &fetched) {
        if (SignedIn()) { // an answer that arrives after sign-out shows nothing
            emit RoomChanged(fetched);
        }
    });
    connect(&roomPoll, &QTimer::timeout, this, &Studio::PollRoom);
    roomPoll.start(RoomPollIntervalMs);
    connect(&Preferences::Instance(), &Preferences::Changed, this, &Studio::ApplyPreferences);
    // What the programme shows: 横竖同播's mix shows its twin, and a portal capture that has no
    // picture yet is looked after.
    waitingCaptures = new WaitingCaptures(*scenes, this);
    connect(waitingCaptures, &WaitingCaptures::Message, this, &Studio::Message);
    // The callback captures this and is held by the scenes, so the destructor has to empty it
    // before what it uses goes.
    scenes->Programme().SetTargetChanged([this](obs_source_t *scene) {
        if (secondShape) {
            secondShape->Show(scene);
        }
        waitingCaptures->Watch();
    });
    // 横竖同播's mix; a change made during a show is followed once it has ended.
    FollowSecondShape();
    // FollowSecondShape puts a change off while an output runs or a recording is being saved.
    // These signals are its next tries, and a call with nothing to change returns at once.
    connect(live, &LiveSession::StateChanged, this, &Studio::FollowSecondShape);
    connect(live, &LiveSession::RecordingChanged, this, &Studio::FollowSecondShape);
    connect(live, &LiveSession::RecordingFinished, this, &Studio::FollowSecondShape);
}

Studio::~Studio()
{
    roomPoll.stop();
    scenesSaveTimer.stop();
    if (savedScenes) {
        // Called directly and not through SaveScenes, so a failure here emits no Message from an
        // object that is being destroyed.
        savedScenes->SaveIfChanged();
    }
    // The outputs and encoders before the scenes they show.
    delete live;
    // A deleted QObject leaves its parent's list of children, so the base destructor does not
    // delete the session a second time.
    live = nullptr;
    // Emptied before the mix is reset: a target change during the teardown would otherwise call
    // into secondShape and waitingCaptures.
    scenes->Programme().SetTargetChanged({});
    secondShape.reset();
    history.reset();
    scenes.reset();
}

void Studio::RestoreScenes()
{
    savedScenes = std::make_unique<SavedScenes>(*scenes, ConfigurationStore::Instance().UserDataFolder + "/Scenes");
    if (savedScenes->Restore() == SavedScenes::Restored::KeptAside) {
        const QString keptAs =
            QString::fromStdString(std::filesystem::path(savedScenes->KeptAsidePath()).filename().string());
        emit Message(QStringLiteral("场景文件无法读取，已另存为 %1，场景从空开始").arg(keptAs));
    }
    // Changes are written at most once a second, and at the end.
    connect(&scenesSaveTimer, &QTimer::timeout, this, &Studio::SaveScenes);
    scenesSaveTimer.start(ScenesSaveIntervalMs);
}

void Studio::SaveScenes()
{
    // Null until RestoreScenes has run. A canvas change before that reaches this method through
    // FollowCanvas and writes nothing.
    if (savedScenes) {
        NoteSaved(true, savedScenes->SaveIfChanged());
    }
}

void Studio::NoteSettingsSaved(bool saved)
{
    NoteSaved(false, saved);
}

void Studio::NoteSaved(bool scenesDocument, bool saved)
{
    // Scenes and settings have a flag each, so a failure of one does not silence the message about
    // the other.
    bool &unsaved = scenesDocument ? scenesUnsaved : settingsUnsaved;
    // Only the step from saved to unsaved goes on to the message. The results failed, failed,
    // saved, failed give a message, silence, silence and a message again, because the success in
    // between clears the flag.
    if (saved || unsaved) {
        unsaved = !saved;
        return;
    }
    unsaved = true;
    const QString folder = QString::fromStdString(ConfigurationStore::Instance().UserDataFolder);
    emit Message(scenesDocument
                     ? QStringLiteral("场景无法保存到 %1（文件夹不可写或磁盘已满），退出后这些改动会丢失").arg(folder)
                     : QStringLiteral("设置无法保存到 %1（文件夹不可写或磁盘已满），退出后这些改动会丢失").arg(folder));
}

void Studio::CheckStoredLogin()
{
    // A copy, as a refusal clears the store's token.
    const std::string token = ConfigurationStore::Instance().Token;
    if (token.empty()) {
        SetSignIn(SignIn::SignedOut);
        emit QrLoginNeeded();
        return;
    }
    SetSignIn(SignIn::Checking);
    // Emitted after SetSignIn, which leaves the line alone for Checking and empties it for the
    // other states.
    emit PlatformLine(QStringLiteral("正在连接平台…"));
    storedLogin = new StoredLoginCheck(session, token, this);
    connect(storedLogin, &StoredLoginCheck::SignedIn, this, [this] {
        // The QR login or a sign-out may have settled the state while the check was under way; its
        // late answer then changes nothing. The two handlers below keep the same rule.
        if (signIn == SignIn::Checking) {
            SetSignIn(SignIn::SignedIn);
        }
    });
    connect(storedLogin, &StoredLoginCheck::Refused, this, [this] {
        if (signIn != SignIn::Checking) {
            return;
        }
        // Only the platform's refusal forgets the token (kept on disk at the next save).
        ConfigurationStore::Instance().Token.clear();
        SetSignIn(SignIn::SignedOut);
        emit QrLoginNeeded();
    });
    connect(storedLogin, &StoredLoginCheck::Waiting, this, [this] {
        if (signIn == SignIn::Checking) {
            emit PlatformLine(QStringLiteral("无法连接平台，正在自动重试…（登录信息已保留）"));
        }
    });
    // Started once the handlers are connected, so no answer can come before someone listens.
    storedLogin->Start();
}

void Studio::AcceptLogin(const std::string &token)
{
    // A second acceptance is dropped and the first token stays. A login during Checking does go
    // through, and the stored check's later answers then fail their state test.
    if (signIn == SignIn::SignedIn) {
        return;
    }
    platform::WriteDebugLine("login: signed in with the QR code");
    SetSignIn(SignIn::SignedIn);
    ConfigurationStore::Instance().Token = token;
    NoteSettingsSaved(ConfigurationStore::Save());
}

void Studio::SignOut()
{
    // Null when no stored token was ever checked, as after a QR login on a start without one.
    if (storedLogin != nullptr) {
        storedLogin->Stop();
    }
    live->SignOut(); // the platform hears of the end before the sign-out
    ConfigurationStore::Instance().Token.clear();
    NoteSettingsSaved(ConfigurationStore::Save());
    // Last, so whoever hears of the sign-out finds the token already gone from the store.
    SetSignIn(SignIn::SignedOut);
}

void Studio::SetSignIn(SignIn state)
{
    signIn = state;
    if (state != SignIn::Checking) {
        emit PlatformLine(QString());
    }
    emit SignInChanged(state);
    // Checking empties the room panel too, not only SignedOut: figures are shown for a confirmed
    // sign-in alone.
    if (state != SignIn::SignedIn) {
        emit RoomChanged(RoomPanelState{});
    }
}

void Studio::PollRoom()
{
    // The timer runs in every sign-in state, and this test decides whether a tick asks. Since a
    // sign-out can still overtake a request, the Fetched handler tests again.
    if (SignedIn()) {
        roomInfoFetcher->Request(); // the answer arrives as RoomChanged
    }
}

void Studio::ApplyEncoderSettings()
{
    const PreferenceValues preferences = Preferences::Instance().Values();
    live->ApplyEncoderSettings(ChosenPreset(preferences).bitrate);
    // Switched off is passed on as a length of 0 seconds, whatever length is stored.
    live->SetHighlightSeconds(preferences.EnableHighlightReplay ? preferences.HighlightReplaySeconds : 0);
}

void Studio::ApplyTransition()
{
    const PreferenceValues preferences = Preferences::Instance().Values();
    scenes->Programme().Choose(TransitionKindFromName(preferences.SceneTransition), preferences.TransitionDurationMs);
}

void Studio::ApplyWatermark()
{
    // Removed before anything is decided, so a repeated call does not stack marks, and a watermark
    // switched off or one that fails to render leaves the scenes without any.
    scenes->RemoveWatermark();
    const PreferenceValues preferences = Preferences::Instance().Values();
    if (!preferences.EnableWatermark) {
        return;
    }
    const StreamingConfiguration &preset = ChosenPreset(preferences);
    const std::string path = NewAssetStoragePath();
    if (!RenderWatermarkPng(path, static_cast<int>(preset.watermarkWidth), static_cast<int>(preset.watermarkHeight))) {
        return;
    }
    scenes->PlaceWatermark(path, preset, preferences.WatermarkPosition);
}

void Studio::ApplyPreferences(const PreferenceValues &old, const PreferenceValues &now)
{
    const StreamingConfiguration &before = ChosenPreset(old);
    const StreamingConfiguration &after = ChosenPreset(now);
    // Presets are compared by address. This relies on ChosenPreset returning a reference to the
    // same object for the same choice, and not to a copy.
    if (&before != &after) {
        if (ResetVideo(after.width, after.height, after.fpsNumerator, after.fpsDenominator) != OBS_VIDEO_SUCCESS) {
            platform::WriteDebugLine("the preset was refused by libobs; the one before stays");
            // The refused choice is already stored, so the old index and orientation are written
            // back; otherwise the settings would name a canvas that libobs does not run.
            NoteSettingsSaved(
                Preferences::Instance().PutBackCanvas(old.StreamingConfigurationIndex, old.PortraitCanvas));
        } else {
            FollowCanvas(before, after);
        }
    }
    // From here to FollowSecondShape the methods read the stored preferences and not now. After a
    // refused preset they therefore work with the canvas that was put back.
    ApplyEncoderSettings();
    ApplyTransition();
    ApplyWatermark();
    FollowSecondShape();
    // Compared first, so a change of some other preference does not interrupt a running capture.
    if (now.AudioOutputDevice != old.AudioOutputDevice) {
        SetDesktopAudioDevice(now.AudioOutputDevice);
    }
    if (now.AudioInputDevice != old.AudioInputDevice) {
        SetMicrophoneDevice(now.AudioInputDevice);
    }
    // A device chosen anew is a new source: it takes the volume, mute and filters again.
    ApplyStoredSound(*scenes);
}

bool Studio::TurnCanvas(CanvasOrientation orientation)
{
    PreferenceValues values = Preferences::Instance().Values();
    if (ChosenOrientation(values) == orientation) {
        return true;
    }
    if (AnyOutputActive()) {
        emit Message(QStringLiteral("直播或录制中不能切换横竖屏"));
        return false;
    }
    values.PortraitCanvas = orientation == CanvasOrientation::Portrait;
    // Change leads to ApplyPreferences through the Changed signal, and that is where the canvas
    // really turns.
    NoteSettingsSaved(Preferences::Instance().Change(values));
    // Read again, because a canvas refused by libobs has been put back by then: the result tells
    // whether the turn held, not whether it was asked for.
    return ChosenOrientation(Preferences::Instance().Values()) == orientation;
}

void Studio::FollowSecondShape()
{
    const PreferenceValues values = Preferences::Instance().Values();
    // The pointer stands for the whole wish: null for no second picture, otherwise the preset its
    // mix is made for. Comparing it with secondShapePreset shows whether anything has to be
    // rebuilt.
    const StreamingConfiguration *wanted =
        values.EnableDualOrientation
            ? &StreamingConfigurationAt(values.StreamingConfigurationIndex, SecondShapeOrientation(values))
            : nullptr;
    if (wanted == secondShapePreset || AnyOutputActive() || live->SavingRecording()) {
        return; // a running encoder may be taking the mix's frames: followed once the show has ended
    }
    // The session lets go of the mix before the mix is destroyed; the other way round it would
    // hold one that is gone.
    live->SetSecondShape({});
    secondShape.reset();
    // Noted before the return below, so that switching off is remembered too and the next call
    // finds nothing to do.
    secondShapePreset = wanted;
    if (wanted == nullptr) {
        return;
    }
    // The function keeps the preset's pointer, so the preset must outlive the mix. The watermark's
    // position is read at each call, and moving the mark needs no new mix.
    secondShape = std::make_unique<SecondShapeMix>(*scenes, *wanted, [wanted] {
        return WatermarkPosition(*wanted, Preferences::Instance().Values().WatermarkPosition);
    });
    live->SetSecondShape({secondShape->Mix(), wanted->bitrate, SecondShapeMark(values)});
}

void Studio::FollowCanvas(const StreamingConfiguration &before, const StreamingConfiguration &after)
{
    const CanvasSize from{before.width, before.height};
    const CanvasSize to{after.width, after.height};
    // Two presets may differ in frame rate or bitrate alone; the items then stay where they are.
    if (from == to) {
        return;
    }
    if (OrientationOf(from.width, from.height) != OrientationOf(to.width, to.height)) {
        // Turned: each item takes its place for the other orientation, and undo its steps.
        TurnScenes(*scenes, from, to);
        history->SetOrientation(OrientationOf(to.width, to.height));
    } else {
        // A preset of another size keeps the layout relative to the picture.
        const double ratioX = static_cast<double>(to.width) / from.width;
        const double ratioY = static_cast<double>(to.height) / from.height;
        // From 1280x720 to 1920x1080 both ratios are 1.5, so an item at x 200 goes to x 300.
        ScaleScenes(*scenes, ratioX, ratioY);
        // The undo steps hold places as well, and unscaled they would bring back positions of the
        // old canvas.
        history->ScalePlaces(ratioX, ratioY);
    }
    // Written now and not at the next tick, since the new places fit only the new canvas.
    SaveScenes();
    if (LibobsRendersInSoftware() && RasterizerThreadsFewerThanWanted(to.width, to.height)) {
        // Software rendering keeps the threads it started with, chosen for the smaller canvas.
        emit Message(QString::fromUtf8("已切换到%1画质：本机没有显卡，画面由处理器绘制，重新启动直播伴侣后才会流畅")
                         .arg(QString::fromUtf8(after.name)));
    }
}

void Studio::ItemsChanged()
{
    for (int index = 0; index < SceneModel::SceneCount; ++index) {
        for (const ObsSceneItem &item : ItemsOf(scenes->Scene(index))) {
            if (SceneModel::IsWatermark(obs_sceneitem_get_source(item.Get()))) {
                // libobs puts an added item above the others, so the mark has to be raised again
                // after items came.
                obs_sceneitem_set_order(item.Get(), OBS_ORDER_MOVE_TOP);
            }
        }
    }
    // A new source starts at libobs's own volume, unmuted, until the stored values are set on it.
    ApplyStoredProgrammeSound(*scenes);
    waitingCaptures->Watch();
}
