/*
 * Builds Qt style sheet text that callers join with + and set on a page or a single control. There
 * is no shared state; the result depends on the arguments, and only ReadStyleSheet reads a
 * resource. Order matters when joining: between rules of equal weight the later one wins, so
 * page-wide QWidget rules go before the control blocks. The common blocks hold colours and fonts,
 * while the sized ones add radius and padding and leave the colours alone.
 */
#include "widgets/StyleBlocks.h"

#include <QFile>

namespace StyleBlocks {

namespace {

// Check boxes and radio buttons: text, spacing and indicator images in the same pattern.
QString IndicatorBlock(const QString &control, const QString &selector, int spacing, int indicatorSize)
{
    // The control name is also the image folder: "CheckBox" leads to
    // :/VeskLive/CommonControls/CheckBox/Unchecked/Normal and its siblings.
    const QString images = QStringLiteral(":/VeskLive/CommonControls/") + control;
    // The two-string arg fills %1 and %2 in one pass, then each number fills the lowest marker
    // left: for a check box 5 goes to %3 and 16 to both %4. The second template is a separate
    // string whose markers start again at %1, and each arg chain binds to its own literal before
    // the + joins them. Pressed reuses the Normal image, so the hover picture disappears while the
    // button is down.
    return QStringLiteral(R"(/* The Qt Style Sheet of %1. */
%2 {
    spacing: %3px;
    font-family: "Microsoft YaHei";
    font-size: 12px;
    color: rgba(255, 255, 255, 0.7);
}
%2:disabled {
    color: rgba(255, 255, 255, 0.35);
}
%2::indicator {
    width: %4px;
    height: %4px;
}
)")
               .arg(control == QLatin1String("CheckBox") ? QStringLiteral("Check Box") : QStringLiteral("Radio Button"),
                    selector)
               .arg(spacing)
               .arg(indicatorSize) +
           QStringLiteral(R"(%1::indicator:unchecked {
    image: url(%2/Unchecked/Normal);
}
%1::indicator:unchecked:hover {
    image: url(%2/Unchecked/Hover);
}
%1::indicator:unchecked:pressed {
    image: url(%2/Unchecked/Normal);
}
%1::indicator:checked {
    image: url(%2/Checked/Normal);
}
%1::indicator:checked:hover {
    image: url(%2/Checked/Hover);
}
%1::indicator:checked:pressed {
    image: url(%2/Checked/Normal);
}
)")
               .arg(selector, images);
}

} // namespace

QString CheckBox()
{
    return IndicatorBlock(QStringLiteral("CheckBox"), QStringLiteral("QCheckBox"), 5, 16);
}

QString RadioButton()
{
    return IndicatorBlock(QStringLiteral("RadioButton"), QStringLiteral("QRadioButton"), 6, 12);
}

QString ComboBox()
{
    // The pop-up list is a view of its own and needs its own colours. Its ::item rules take effect
    // with a QStyledItemDelegate, which RunHostedDialog installs on the boxes of its content.
    return QStringLiteral(R"(/* The Qt Style Sheet of Combo Box. */
QComboBox {
    background-color: rgba(255, 255, 255, 0.1);
    selection-background-color: darkgray;
    border: none;
    font-family: "Microsoft YaHei";
    font-size: 12px;
    letter-spacing: 0px;
    color: rgba(255, 255, 255, 0.7);
}
QComboBox:disabled {
    background-color: rgba(255, 255, 255, 0.05);
    color: rgba(255, 255, 255, 0.35);
}
QComboBox::drop-down {
    subcontrol-origin: padding;
    subcontrol-position: center right;
    border: none;
}
QComboBox::down-arrow {
    image: url(:/VeskLive/CommonControls/ComboBox/DropDown/Normal);
}
QComboBox::down-arrow:disabled {
    image: url(:/VeskLive/CommonControls/ComboBox/DropDown/Disabled);
}
QComboBox QAbstractItemView {
    background-color: #383A3E;
    color: rgba(255, 255, 255, 0.7);
    font-size: 12px;
    border: none;
    outline: none;
    selection-color: #FFD800;
    selection-background-color: rgba(255, 255, 255, 0.05);
}
QComboBox QAbstractItemView::item:selected, QComboBox QAbstractItemView::item:hover {
    color: #FFD800;
    background-color: rgba(255, 255, 255, 0.05);
}
)");
}

namespace {

QString EditRules(const QString &selector)
{
    // One arg call replaces both %1 markers, so the selector must still be valid with ":disabled"
    // appended. With "QKeySequenceEdit QLineEdit" the state then applies to the inner line edit.
    return QStringLiteral(R"(%1 {
    background-color: rgba(255, 255, 255, 0.1);
    color: rgba(255, 255, 255, 0.7);
    selection-background-color: darkgray;
    border: none;
    font-family: "Microsoft YaHei";
    font-size: 12px;
    letter-spacing: 0px;
}
%1:disabled {
    background-color: rgba(255, 255, 255, 0.05);
    color: rgba(255, 255, 255, 0.35);
}
)")
        .arg(selector);
}

} // namespace

QString LineEdit()
{
    return QStringLiteral("/* The Qt Style Sheet of Line Edit. */\n") + EditRules(QStringLiteral("QLineEdit"));
}

QString KeySequenceEdit()
{
    // A key sequence edit shows its text in a child QLineEdit, hence the descendant selector. It
    // weighs more than a plain QLineEdit rule, so the order of the two blocks does not matter.
    return QStringLiteral("/* The Qt Style Sheet of Key Sequence Edit. */\n") +
           EditRules(QStringLiteral("QKeySequenceEdit QLineEdit"));
}

QString PushButton()
{
    // Sets no radius or minimum size, so those given by SecondaryButton or PickerButtons stay in
    // force whichever comes first.
    return QStringLiteral(R"(/* The Qt Style Sheet of Push Button. */
QPushButton {
    background-color: rgba(255, 255, 255, 0.1);
    color: rgba(255, 255, 255, 0.7);
    border: none;
    font-family: "Microsoft YaHei";
    font-size: 12px;
}
QPushButton:hover {
    background-color: #FFD800;
    color: #3B4043;
}
QPushButton:disabled {
    background-color: rgba(255, 255, 255, 0.05);
    color: rgba(255, 255, 255, 0.35);
}
)");
}

QString SpinBox()
{
    // Once the buttons are styled, Qt no longer draws their native arrows, so the arrow images
    // have to be supplied along with them.
    return QStringLiteral(R"(/* The Qt Style Sheet of Spin Box. */
QSpinBox {
    background-color: rgba(255, 255, 255, 0.1);
    border: none;
    font-family: "Microsoft YaHei";
    font-size: 12px;
    letter-spacing: 0px;
    color: rgba(255, 255, 255, 0.7);
}
QSpinBox::up-button {
    subcontrol-origin: border;
    subcontrol-position: top right;
    border: none;
}
QSpinBox::down-button {
    subcontrol-origin: border;
    subcontrol-position: bottom right;
    border: none;
}
QSpinBox::up-arrow {
    image: url(:/VeskLive/CommonControls/SpinBox/UpButton/Normal);
}
QSpinBox::down-arrow {
    image: url(:/VeskLive/CommonControls/SpinBox/DownButton/Normal);
}
QSpinBox::up-arrow:disabled {
    image: url(:/VeskLive/CommonControls/SpinBox/UpButton/Disabled);
}
QSpinBox::down-arrow:disabled {
    image: url(:/VeskLive/CommonControls/SpinBox/DownButton/Disabled);
}
)");
}

QString HorizontalSlider()
{
    // The negative margin lets the handle stand out of the groove: 3px of groove plus 4px above
    // and below make it 11px high, equal to its width, and a 5px radius makes it nearly round. The
    // sub-page is the part before the handle, so the yellow shows the value reached.
    return QStringLiteral(R"(/* The Qt Style Sheet of Horizontal Slider. */
QSlider::groove:horizontal {
    background: rgba(255, 255, 255, 0.08);
    border-radius: 2px;
    height: 3px;
}
QSlider::add-page:horizontal {
    background: rgba(255, 255, 255, 0.08);
    border-radius: 2px;
}
QSlider::sub-page:horizontal {
    background: #FFD800;
    border-radius: 2px;
}
QSlider::handle:horizontal {
    background: #FFFFFF;
    width: 11px;
    margin: -4px 0px;
    border-radius: 5px;
}
)");
}

QString ScrollBar()
{
    // Zero-height line controls remove the arrow buttons. The 3px radius is half the 6px width,
    // which rounds the handle's ends fully.
    return QStringLiteral(R"(/* The Qt Style Sheet of Scroll Bar. */
QScrollBar:vertical {
    border: none;
    background: #2E3133;
    width: 6px;
    margin: 0px;
}
QScrollBar::handle:vertical {
    background: #3F4244;
    border-radius: 3px;
}
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical {
    height: 0px;
}
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical {
    background: transparent;
}
)");
}

QString ToolButton()
{
    // The hover border is transparent, so it draws no line but takes 3px from the content on each
    // side. A qproperty value sets the widget's real property and cannot vary by state, so the
    // icon size stands in the base rule.
    return QStringLiteral(R"(/* The Qt Style Sheet of Tool Button. */
QToolButton {
    border: none;
    padding-top: 9px;
    padding-bottom: 3px;
    background-color: #2E3133;
    color: rgba(255, 255, 255, 0.7);
    font-family: "Microsoft YaHei";
    font-size: 12px;
    qproperty-iconSize: 30px;
}
QToolButton:hover, QToolButton:pressed {
    border: 3px solid transparent;
}
QToolButton:disabled {
    color: rgba(255, 255, 255, 0.35);
}
)");
}

namespace {

// Labels of dialog pages and pickers.
QString LabelRules()
{
    return QStringLiteral(R"(QLabel {
    color: rgba(255, 255, 255, 0.7);
    font-family: "Microsoft YaHei";
    font-size: 12px;
    letter-spacing: 0px;
}
QLabel:disabled {
    color: rgba(255, 255, 255, 0.35);
}
)");
}

QString PageBackground()
{
    // A QWidget selector also matches every subclass, buttons and edits included. This must
    // therefore come before the control blocks, whose equally weighted rules then replace it.
    return QStringLiteral(R"(QWidget {
    background-color: #222429;
    color: rgba(255, 255, 255, 0.7);
}
)");
}

} // namespace

QString DialogPageHeader()
{
    // The object-name selector outweighs the plain QWidget rule, so the selection strip keeps its
    // lighter background wherever it stands in the sheet.
    return PageBackground() + QStringLiteral(R"(QWidget#DialogSelectionWidget {
    background-color: #2E3133;
}
)") + LabelRules();
}

QString PlainDialogPageHeader()
{
    return PageBackground() + LabelRules();
}

QString NoticePageHeader()
{
    // Unlike PageBackground, this gives QWidget no text colour; labels get theirs here and other
    // controls from their own blocks.
    return QStringLiteral(R"(QWidget {
    background-color: #222429;
}
QLabel {
    font-family: "Microsoft YaHei";
    font-size: 12px;
    color: rgba(255, 255, 255, 0.7);
}
)");
}

QString StopStreamingNoticePageHeader()
{
    // Differs from NoticePageHeader in the letter spacing and in dimming disabled labels.
    return QStringLiteral(R"(QWidget {
    background-color: #222429;
}
QLabel {
    font-family: "Microsoft YaHei";
    font-size: 12px;
    letter-spacing: 0px;
    color: rgba(255, 255, 255, 0.7);
}
QLabel:disabled {
    color: rgba(255, 255, 255, 0.35);
}
)");
}

QString PrimaryButton()
{
    // Naming all four states keeps the button yellow when hovered, pressed or disabled, where
    // PushButton would change its colours.
    return QStringLiteral(R"(QPushButton, QPushButton:pressed, QPushButton:hover, QPushButton:disabled {
    border-radius: 15px;
    background-color: #FFD800;
    color: #3B4043;
}
)");
}

QString SecondaryButton()
{
    // Changes the shape alone; colours and hover feedback still come from the page's PushButton
    // block.
    return QStringLiteral("QPushButton {\n    border-radius: 15px;\n}\n");
}

namespace {

QString SizedComboBox(int radius, int padding, int arrowRight)
{
    // The markers are filled in argument order. ComboBox30 thus gets a 15px radius, 20px of side
    // padding and a drop-down moved 16px in from the right edge. ComboBox sets none of these three
    // properties, so either may come first.
    return QStringLiteral(R"(QComboBox {
    border-radius: %1px;
    padding: 0px %2px;
}
QComboBox::drop-down {
    right: %3px;
}
)")
        .arg(radius)
        .arg(padding)
        .arg(arrowRight);
}

} // namespace

QString ComboBox30()
{
    return SizedComboBox(15, 20, 16);
}

QString ComboBox24()
{
    return SizedComboBox(12, 10, 10);
}

QString LineEdit30()
{
    return QStringLiteral("QLineEdit {\n    border-radius: 15px;\n    padding: 0px 20px;\n}\n");
}

QString SpinBox24()
{
    // Four padding values run top, right, bottom, left: the text is inset 10px on the left only,
    // and each arrow gets 7px above and below, 10px to its right and 3px to its left.
    return QStringLiteral(R"(QSpinBox {
    min-width: 24px;
    min-height: 24px;
    border-radius: 12px;
    padding: 0px 0px 0px 10px;
}
QSpinBox::up-button, QSpinBox::down-button {
    padding: 7px 10px 7px 3px;
}
)");
}

QString FramelessDialog()
{
    // These rules match object names, so the frame and its title-bar widgets must carry exactly
    // these names or they stay unstyled.
    return QStringLiteral(R"(QWidget#VeskFramelessDialog {
    background-color: #222429;
    border: 1px solid rgba(255, 255, 255, 0.10);
    border-top: 2px solid rgba(255, 255, 255, 0.10);
}
QWidget#TitleBar {
    background-color: #2E3133;
}
QLabel#TitleLabel {
    color: #FFFFFF;
    font-family: "Microsoft YaHei";
    font-size: 13px;
}
QPushButton#CloseButton {
    icon: url(:/VeskLive/StandardWindow/TitleBar/CloseButton/Normal);
    background-position: center;
    background-repeat: no-repeat;
    border-style: outset;
}
QPushButton#CloseButton:hover {
    icon: url(:/VeskLive/StandardWindow/TitleBar/CloseButton/Hover);
}
QPushButton#CloseButton:pressed {
    icon: url(:/VeskLive/StandardWindow/TitleBar/CloseButton/Normal);
}
)");
}

namespace {

// The accent rule of the pickers' buttons; the Push Button block that follows decides their colours.
QString PickerButtons()
{
    // With PushButton after it, the resting button turns grey and the disabled one translucent,
    // since later rules of equal weight win. PushButton has no pressed rule, so the yellow for
    // that state still comes from here, as do the size and radius.
    return QStringLiteral(R"(QPushButton {
    min-width: 88px;
    min-height: 30px;
    border-radius: 12px;
}
QPushButton, QPushButton:pressed, QPushButton:hover, QPushButton:disabled {
    background-color: #FFD800;
    color: #3B4043;
}
)");
}

} // namespace

QString ColorDialogSheet()
{
    // The common blocks come last so that their colours replace the QWidget background on the
    // controls. They set no minimum size, radius or padding, so the measurements given before them
    // survive.
    return QStringLiteral("/* The Qt Style Sheet of the colour pickers. */\n"
                          "QWidget {\n    background-color: #3D4043;\n    color: rgba(255, 255, 255, 0.7);\n}\n") +
           LabelRules() + PickerButtons() + QStringLiteral(R"(QSpinBox {
    min-width: 24px;
    min-height: 24px;
    border-radius: 12px;
    padding-left: 10px;
}
QSpinBox::up-button, QSpinBox::down-button {
    padding: 7px 10px 7px 3px;
}
QLineEdit {
    min-width: 72px;
    min-height: 24px;
    border-radius: 12px;
    padding: 0px 12px;
}
)") + PushButton() +
           SpinBox() + LineEdit();
}

QString FontDialogSheet()
{
    // The measurements for edits, combo boxes and the scroll handle likewise survive the common
    // blocks at the end. The 24px minimum keeps the scroll handle large enough to grab in a long
    // font list.
    return QStringLiteral(R"(/* The Qt Style Sheet of the font picker. */
QListView {
    background-color: #1A1B1C;
    font-size: 12px;
    letter-spacing: 0px;
    color: rgba(255, 255, 255, 0.7);
    outline: none;
    border: 2px outset rgba(255, 255, 255, 0.1);
}
QListView::item {
    height: 24px;
}
QListView::item:selected {
    color: #FFD800;
    background-color: #222429;
}
QListView::item:hover {
    color: #FFFFFF;
    background-color: rgba(255, 255, 255, 0.08);
}
QGroupBox {
    padding-top: 10px;
    border: 2px outset rgba(255, 255, 255, 0.1);
    border-radius: 4px;
}
QWidget {
    background-color: #3D4043;
    color: rgba(255, 255, 255, 0.7);
}
)") + LabelRules() +
           PickerButtons() + QStringLiteral(R"(QLineEdit {
    min-width: 72px;
    min-height: 24px;
    padding: 0px 12px;
}
QComboBox {
    min-width: 88px;
    min-height: 30px;
    border-radius: 12px;
    padding: 0px 20px;
}
QComboBox::drop-down {
    right: 16px;
}
QScrollBar::handle:vertical {
    min-height: 24px;
}
)") + PushButton() +
           LineEdit() + ComboBox() + CheckBox() + ScrollBar();
}

QString SimpleContextMenuSheet()
{
    // Has no selector, so Qt applies the declarations to the widget it is set on and to that
    // widget's children as well.
    return QStringLiteral("/* The Qt Style Sheet of simple context menus. */\n"
                          "border: 1px solid rgba(255, 255, 255, 0.1);\nbackground-color: #222429;\n");
}

QString SimpleContextMenuButtonSheet()
{
    // The transparent background and missing border undo what a button would otherwise take from a
    // parent carrying SimpleContextMenuSheet.
    return QStringLiteral(R"(/* The Qt Style Sheet of the buttons in simple context menus. */
QPushButton {
    color: #FFFFFF;
    background-color: transparent;
    border: none;
    font-family: "Microsoft YaHei";
    font-size: 12px;
}
QPushButton:pressed, QPushButton:hover {
    color: #FFD800;
}
)");
}

QString MainWindowMenuToolButtonSheet()
{
    // Hover and pressed change the background alone, so the content does not shift as it does with
    // ToolButton's hover border.
    return QStringLiteral(R"(/* The Qt Style Sheet of the main window's menu tool buttons. */
QToolButton {
    border: none;
    padding: 0px 40px;
    background-color: #2E3133;
    color: rgba(255, 255, 255, 0.7);
    font-family: "Microsoft YaHei";
    font-size: 12px;
    qproperty-iconSize: 16px;
}
QToolButton:hover, QToolButton:pressed {
    background-color: rgba(255, 255, 255, 0.05);
}
)");
}

QString ReadStyleSheet(const QString &resource)
{
    // A resource that cannot be opened gives an empty string, so the caller's widget simply gets
    // no rules and no error is reported. QFile closes itself on return.
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

} // namespace StyleBlocks
