#include "editors/VeskLiveTextAssetSelectWindow.h"

#include "editors/EditorForm.h"
#include "editors/TextColors.h"
#include "ui/HostedDialog.h"
#include "ui/StyleBlocks.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <obs.h>

namespace {

QPushButton *SmallButton(const char *name, const QString &text)
{
    auto *button = new QPushButton(text);
    button->setObjectName(QLatin1String(name));
    button->setFixedSize(60, 24);
    button->setStyleSheet(EditorSheets::RoundButton12());
    return button;
}

QHBoxLayout *ControlRow(const char *name)
{
    auto *row = new QHBoxLayout;
    row->setObjectName(QLatin1String(name));
    row->setSpacing(6);
    return row;
}

// Shows a picker in its own frame over the editor's frame; the picker ends its frame.
void RunPicker(QWidget *editor, QDialog *picker)
{
    QObject::connect(picker, &QDialog::finished, picker, [picker] { EndHostFrame(picker, 0); });
    RunHostedDialog(editor, picker);
}

} // namespace

VeskLiveTextAssetSelectWindow::VeskLiveTextAssetSelectWindow(obs_source_t *source)
    : source(source), settings(obs_source_get_settings(source))
{
    setObjectName(QStringLiteral("VeskLiveTextAssetSelectWindow"));
    setWindowTitle(QStringLiteral("字幕"));
    setFixedSize(439, 270);
    setStyleSheet(StyleBlocks::PlainDialogPageHeader() + StyleBlocks::CheckBox() + StyleBlocks::PushButton() +
                  StyleBlocks::ScrollBar() + StyleBlocks::SpinBox());

    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("VeskLiveTextAssetSelectWindowLayout"));
    layout->setSpacing(20);
    layout->setContentsMargins(29, 29, 29, 29);

    auto *controls = new QVBoxLayout;
    controls->setObjectName(QStringLiteral("ControlLayout"));
    controls->setSpacing(6);
    int left = 0, top = 0, right = 0, bottom = 0;
    controls->getContentsMargins(&left, &top, &right, &bottom);
    controls->setContentsMargins(left, 0, right, 0);
    QHBoxLayout *textRow = ControlRow("TextControlLayout");
    QPushButton *fontButton = SmallButton("FontSettingPushButton", QStringLiteral("字体"));
    QPushButton *colorButton = SmallButton("ColorSettingPushButton", QStringLiteral("颜色"));
    vertical = new QCheckBox(QStringLiteral("竖向排版"));
    vertical->setObjectName(QStringLiteral("HorizontalLayoutCheckBox"));
    vertical->setFixedHeight(24);
    textRow->addWidget(fontButton);
    textRow->addWidget(colorButton);
    textRow->addWidget(vertical);
    textRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    QHBoxLayout *outlineRow = ControlRow("OutlineControlLayout");
    auto *outlineLabel = new QLabel(QStringLiteral("描边："));
    outlineLabel->setObjectName(QStringLiteral("OutlineNoticeLabel"));
    outline = new QSpinBox;
    outline->setObjectName(QStringLiteral("OutlineSpinBox"));
    outline->setRange(0, 99);
    outline->setValue(0);
    outline->setStyleSheet(QStringLiteral(
        "QSpinBox {\n    min-width: 24px;\n    min-height: 24px;\n    border-radius: 12px;\n    padding: 0px 0px 0px 10px;\n}\n\n"
        "QSpinBox::up-button {\n    padding: 7px 10px 7px 3px;\n}\n\nQSpinBox::down-button {\n    padding: 7px 10px 7px 3px;\n}"));
    QPushButton *outlineColorButton = SmallButton("OutlineColorSettingPushButton", QStringLiteral("颜色"));
    outlineRow->addWidget(outlineLabel);
    outlineRow->addWidget(outline);
    outlineRow->addWidget(outlineColorButton);
    outlineRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    controls->addLayout(textRow);
    controls->addLayout(outlineRow);
    layout->addLayout(controls);

    text = new QPlainTextEdit;
    text->setObjectName(QStringLiteral("PlainTextEdit"));
    text->setStyleSheet(QStringLiteral("border: none;\nbackground: #2E3133;\n"));
    layout->addWidget(text);

    auto *buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("DialogSelectionLayout"));
    buttons->setSpacing(30);
    buttons->getContentsMargins(&left, &top, &right, &bottom);
    buttons->setContentsMargins(87, top, 87, bottom);
    auto *ok = new QPushButton(QStringLiteral("确定"));
    ok->setObjectName(QStringLiteral("OkButton"));
    ok->setStyleSheet(EditorSheets::OkButton());
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("取消"));
    cancel->setObjectName(QStringLiteral("CancelButton"));
    cancel->setStyleSheet(EditorSheets::CancelButton());
    for (QPushButton *button : {ok, cancel}) {
        button->setFixedSize(88, 30);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);

    if (settings) {
        text->setPlainText(QString::fromUtf8(obs_data_get_string(settings.Get(), "text")));
        if (obs_data_get_bool(settings.Get(), "outline")) {
            outline->setValue(static_cast<int>(obs_data_get_int(settings.Get(), "outline_size")));
        }
        vertical->setChecked(obs_data_get_bool(settings.Get(), "vertical"));
        font = ObsData(obs_data_get_obj(settings.Get(), "font"));
    }

    connect(fontButton, &QPushButton::clicked, this, &VeskLiveTextAssetSelectWindow::PickFont);
    connect(colorButton, &QPushButton::clicked, this, [this] { PickColor("color", "opacity"); });
    connect(outlineColorButton, &QPushButton::clicked, this, [this] { PickColor("outline_color", "outline_opacity"); });
    connect(ok, &QPushButton::clicked, this, &VeskLiveTextAssetSelectWindow::Apply);
    connect(cancel, &QPushButton::clicked, this, [this] { EndHostFrame(this, 0); });
}

void VeskLiveTextAssetSelectWindow::PickFont()
{
    QFont initial;
    if (font) {
        initial.setFamily(QString::fromUtf8(obs_data_get_string(font.Get(), "face")));
        initial.setStyleName(QString::fromUtf8(obs_data_get_string(font.Get(), "style")));
        if (const int size = static_cast<int>(obs_data_get_int(font.Get(), "size")); size > 0) {
            initial.setPointSize(size);
        }
        ApplyFontFlags(initial, obs_data_get_int(font.Get(), "flags"));
    }
    auto *picker = new QFontDialog(initial);
    picker->setMinimumSize(500, 360);
    if (const QString sheet = StyleBlocks::ReadStyleSheet(QStringLiteral(":/VeskLive/StyleSheets/FontDialog"));
        !sheet.isEmpty()) {
        picker->setStyleSheet(sheet);
    }
    connect(picker, &QFontDialog::fontSelected, this, [this](const QFont &chosen) {
        if (!font) {
            return;
        }
        obs_data_set_string(font.Get(), "face", chosen.family().toUtf8().constData());
        obs_data_set_string(font.Get(), "style", chosen.styleName().toUtf8().constData());
        obs_data_set_int(font.Get(), "size", chosen.pointSize());
        obs_data_set_int(font.Get(), "flags", FontFlagsOf(chosen));
    });
    RunPicker(this, picker);
}

void VeskLiveTextAssetSelectWindow::PickColor(const char *colorKey, const char *opacityKey)
{
    QColor initial;
    if (settings) {
        initial = ShownColor({obs_data_get_int(settings.Get(), colorKey), obs_data_get_int(settings.Get(), opacityKey)});
    }
    auto *picker = new QColorDialog;
    picker->setOptions(QColorDialog::ShowAlphaChannel | QColorDialog::DontUseNativeDialog);
    picker->setCurrentColor(initial); // after the options, so the alpha is kept
    if (const QString sheet = StyleBlocks::ReadStyleSheet(QStringLiteral(":/VeskLive/StyleSheets/ColorDialog"));
        !sheet.isEmpty()) {
        picker->setStyleSheet(sheet);
    }
    connect(picker, &QColorDialog::colorSelected, this, [this, colorKey, opacityKey](const QColor &chosen) {
        if (!settings) {
            return;
        }
        const StoredColor stored = StoredColorOf(chosen);
        obs_data_set_int(settings.Get(), colorKey, stored.color);
        obs_data_set_int(settings.Get(), opacityKey, stored.opacity);
    });
    RunPicker(this, picker);
}

void VeskLiveTextAssetSelectWindow::Apply()
{
    if (settings) {
        obs_data_set_string(settings.Get(), "text", text->toPlainText().toUtf8().constData());
        obs_data_set_bool(settings.Get(), "outline", outline->value() != 0);
        obs_data_set_int(settings.Get(), "outline_size", outline->value());
        obs_data_set_bool(settings.Get(), "vertical", vertical->isChecked());
        // Without a font object the stored font stays as it is.
        if (font) {
            obs_data_set_obj(settings.Get(), "font", font.Get());
        }
        obs_source_update(source, settings.Get());
    }
    EndHostFrame(this, 1);
}
