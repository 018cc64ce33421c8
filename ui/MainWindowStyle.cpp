/*
 * Builds the main window's style sheet text by joining blocks: the window's own rules, the shared
 * control blocks, then icon rules generated for single buttons. Many rules match a widget by its
 * object name, so renaming one where it is created silently drops its look. Order carries meaning,
 * since of two equally specific rules that match, the later one wins.
 */
#include "ui/MainWindowStyle.h"

#include "widgets/StyleBlocks.h"

namespace {

// %1 is the button's object name and %2 the folder holding its Normal and Hover pictures.
// RoomButton, for example, is given the folder LiveStreamingButton under TitleBar, so its icon is
// LiveStreamingButton/Normal, and LiveStreamingButton/Hover under the pointer.
QString IconButton(const QString &name, const QString &folder)
{
    // One arg call fills in both values in a single pass, so a per cent sign in the name is not
    // taken for another placeholder. The raw string ends at the first closing bracket followed by
    // a quote, so no rule may contain that pair.
    return QStringLiteral(R"(QPushButton#%1 {
    icon: url(%2/Normal);
    background: transparent;
    border: none;
}
QPushButton#%1:hover {
    icon: url(%2/Hover);
}
)")
        .arg(name, folder);
}

// The checked state picks the folder and hovering picks the picture: MicrophoneButton, checked and
// under the pointer, shows MicrophoneButton/Enabled/Hover; unchecked and without the pointer,
// Disabled/Normal. The name serves as both object name and folder, so the two have to stay alike.
QString ToggleButton(const QString &name)
{
    const QString folder = QStringLiteral(":/VeskLive/MainWindow/FeatureArea/") + name;
    return QStringLiteral(R"(QPushButton#%1 {
    background: transparent;
    border: none;
}
QPushButton#%1:checked {
    icon: url(%2/Enabled/Normal);
}
QPushButton#%1:checked:hover {
    icon: url(%2/Enabled/Hover);
}
QPushButton#%1:!checked {
    icon: url(%2/Disabled/Normal);
}
QPushButton#%1:!checked:hover {
    icon: url(%2/Disabled/Hover);
}
)")
        .arg(name, folder);
}

} // namespace

QString MainWindowStyleSheet()
{
    // Rules that tie depend on their order here. A checked StudioModeButton under the pointer
    // matches both :hover and :checked, and as :checked comes later its text is #2E3133 on
    // #FFD800; swapped, it would be yellow on yellow. Tabs carry a transparent 2px bottom border
    // so that the yellow one of a selected tab does not shift the text. The studio="true" rule
    // reads a dynamic property, and Qt applies a change of it only once the style is worked out
    // again.
    QString sheet = QStringLiteral(R"(QWidget {
    color: #FFFFFF;
    font-family: "Microsoft YaHei";
}
QMainWindow#VeskLiveMainWindow, QWidget#ContentWidget {
    background-color: #222429;
}
QWidget#TitleBar, QWidget#ScenePanel, QWidget#AssetPanel, QWidget#StreamingControllerWidget, QWidget#StatusBar,
QScrollArea#AssetPanelWidgetsArea, QWidget#scrollAreaWidgetContents, QTabWidget#SceneTabWidget {
    background-color: #2E3133;
}
QWidget#AssetPanel QLabel, QWidget#AssetPanel QToolButton {
    font-size: 12px;
}
QPushButton#LogoButton {
    border: none;
    background: transparent;
    image: url(:/VeskLive/MainWindow/TitleBar/Logo);
}
QPushButton#LoginButton {
    border: none;
    background: transparent;
    font-size: 14px;
    color: rgba(255, 255, 255, 0.7);
}
QPushButton#LoginButton:hover, QPushButton#LoginButton:pressed {
    color: #FFD800;
    background: transparent;
}
QPushButton#StudioModeButton, QPushButton#OrientationButton, QPushButton#PhoneGuidesButton {
    border: 1px solid rgba(255, 255, 255, 0.3);
    border-radius: 12px;
    padding: 3px 12px;
    background: transparent;
    font-size: 13px;
    color: rgba(255, 255, 255, 0.7);
}
QPushButton#StudioModeButton:hover, QPushButton#OrientationButton:hover, QPushButton#PhoneGuidesButton:hover {
    color: #FFD800;
}
QPushButton#StudioModeButton:checked, QPushButton#OrientationButton:checked, QPushButton#PhoneGuidesButton:checked {
    border-color: #FFD800;
    color: #2E3133;
    background-color: #FFD800;
}
QPushButton#TakeButton {
    border-radius: 19px;
    font-size: 14px;
    background-color: #FFD800;
    color: #2E3133;
}
QPushButton#TakeButton:disabled {
    background-color: rgba(255, 216, 0, 0.4);
}
QLabel#ProgrammeTitleLabel {
    font-size: 12px;
    color: rgba(255, 255, 255, 0.7);
}
QTabWidget::pane {
    border: none;
}
QTabWidget::tab-bar {
    left: 20px;
}
QTabBar::tab {
    background: transparent;
    font-size: 12px;
    color: rgba(255, 255, 255, 0.7);
    border-bottom: 2px solid transparent;
    padding: 12px 8px 10px 8px;
    margin-right: 14px;
}
QTabWidget[studio="true"] QTabBar::tab {
    margin-right: 4px;
}
QTabBar::tab:selected, QTabBar::tab:hover {
    color: #FFD800;
    border-bottom: 2px solid #FFD800;
}
QListWidget#SceneItemListWidget {
    background-color: #2E3133;
    border: none;
    outline: none;
}
QListWidget#SceneItemListWidget::item {
    height: 30px;
}
QListWidget#SceneItemListWidget::item:selected {
    color: #FFD800;
    background-color: #45494F;
    border-left: 3px solid #FFD800;
}
QScrollArea#AssetPanelWidgetsArea {
    border: none;
}
QLabel#RoomNameLabel {
    font-size: 13px;
    color: rgba(255, 255, 255, 0.7);
}
QPushButton#ModifyRoomTypeButton {
    border-radius: 9px;
    padding: 1px 10px;
}
QLabel#RoomOwnerNameLabel, QLabel#RoomOwnerIdLabel, QLabel#RocketValueLabel, QLabel#HeartValueLabel {
    font-size: 12px;
    color: rgba(255, 255, 255, 0.5);
}
QFrame#AssistantButtonVerticalLine {
    color: rgba(255, 255, 255, 0.06);
    background-color: rgba(255, 255, 255, 0.06);
    border: none;
}
QPushButton#StreamingButton, QPushButton#StreamingButton:hover, QPushButton#StreamingButton:pressed,
QPushButton#StreamingButton:disabled {
    border-radius: 19px;
    font-size: 14px;
    background-color: #FFD800;
    color: #2E3133;
}
QPushButton#RecordingButton, QPushButton#HighlightButton {
    border-radius: 19px;
    font-size: 14px;
    color: #FFFFFF;
}
QPushButton#RecordingButton:hover, QPushButton#RecordingButton:pressed, QPushButton#HighlightButton:hover,
QPushButton#HighlightButton:pressed {
    color: #2E3133;
}
QLabel#StatusLabel {
    font-size: 12px;
    color: rgba(255, 255, 255, 0.3);
}
QLabel#StreamingTimeLabel, QLabel#RecordingTimeLabel {
    font-size: 12px;
    color: rgba(255, 255, 255, 0.7);
}
)");
    // These come after the window's own rules, so a shared rule wins where both are equally
    // specific; a rule with an object name still outranks one by type alone.
    sheet += StyleBlocks::PushButton() + StyleBlocks::ToolButton() + StyleBlocks::ScrollBar() +
             StyleBlocks::HorizontalSlider();
    // Icon buttons come after the Push Button block so that their transparent look wins.
    const QString titleBar = QStringLiteral(":/VeskLive/MainWindow/TitleBar/");
    sheet += IconButton(QStringLiteral("RoomButton"), titleBar + QStringLiteral("LiveStreamingButton"));
    for (const char *name : {"MenuButton", "MinimizeButton", "MaximizeButton", "CloseButton"}) {
        sheet += IconButton(QLatin1String(name), titleBar + QLatin1String(name));
    }
    sheet += IconButton(QStringLiteral("ModifyRoomNameButton"),
                        QStringLiteral(":/VeskLive/MainWindow/ContentArea/ModifyButton"));
    sheet += IconButton(QStringLiteral("LiveSettingsButton"),
                        QStringLiteral(":/VeskLive/MainWindow/FeatureArea/LiveSettingsButton"));
    // The pictures follow :checked, so these buttons have to be checkable to leave the Disabled
    // ones.
    sheet += ToggleButton(QStringLiteral("MicrophoneButton")) + ToggleButton(QStringLiteral("VolumeButton"));
    return sheet;
}
