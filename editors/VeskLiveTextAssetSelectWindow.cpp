/*
 * Edits a text source's content, font, colours, outline and direction. The window holds the
 * source's settings and a complete font object for its whole life, and the pickers write into
 * these two while the plain controls are read only on OK. Apply then gathers the controls and the
 * font into the settings and has the source update from them. Each picker runs in a hosted frame
 * of its own above the editor, so its result arrives through a signal and not as a return value.
 */
#include "editors/VeskLiveTextAssetSelectWindow.h"

#include "editors/EditorForm.h"
#include "sources/TextColors.h"
#include "sources/TextSource.h"
#include "ui_VeskLiveTextAssetSelectWindow.h"
#include "widgets/HostedDialog.h"
#include "widgets/StyleBlocks.h"

#include <QColorDialog>
#include <QFontDialog>

#include <obs.h>

namespace {

// Shows a picker in its own frame over the editor's frame; the picker ends its frame.
void RunPicker(QWidget *editor, QDialog *picker)
{
    // QDialog sends finished for a confirmed choice and for a cancelled one, so the frame ends
    // either way. It is connected before the dialog runs so that no early close is missed.
    QObject::connect(picker, &QDialog::finished, picker, [picker] { EndHostFrame(picker, 0); });
    RunHostedDialog(editor, picker);
}

} // namespace

VeskLiveTextAssetSelectWindow::VeskLiveTextAssetSelectWindow(obs_source_t *source)
    : ui(std::make_unique<Ui::VeskLiveTextAssetSelectWindow>()), source(source),
      settings(obs_source_get_settings(source))
{
    ui->setupUi(this);
    setStyleSheet(StyleBlocks::PlainDialogPageHeader() + StyleBlocks::CheckBox() + StyleBlocks::PushButton() +
                  StyleBlocks::ScrollBar() + StyleBlocks::SpinBox());

    if (settings) {
        ui->PlainTextEdit->setPlainText(QString::fromUtf8(obs_data_get_string(settings.Get(), "text")));
        // The size is shown only for an outline that is on, because Apply takes a size other than
        // 0 as "on". With the outline off and a stored size of 4, showing the 4 would switch the
        // outline on at OK.
        if (obs_data_get_bool(settings.Get(), "outline")) {
            ui->OutlineSpinBox->setValue(static_cast<int>(obs_data_get_int(settings.Get(), "outline_size")));
        }
        ui->HorizontalLayoutCheckBox->setChecked(obs_data_get_bool(settings.Get(), "vertical"));
        // Written out whole: the kind's defaults are not stored, so an untouched font saved as
        // the defaults object would come back empty, at size 0.
        font = CompleteTextFont(settings.Get());
    }

    connect(ui->FontSettingPushButton, &QPushButton::clicked, this, &VeskLiveTextAssetSelectWindow::PickFont);
    connect(ui->ColorSettingPushButton, &QPushButton::clicked, this, [this] { PickColor("color", "opacity"); });
    connect(ui->OutlineColorSettingPushButton, &QPushButton::clicked, this,
            [this] { PickColor("outline_color", "outline_opacity"); });
    connect(ui->OkButton, &QPushButton::clicked, this, &VeskLiveTextAssetSelectWindow::Apply);
    ConnectCancel(this, ui->CancelButton);
}

VeskLiveTextAssetSelectWindow::~VeskLiveTextAssetSelectWindow() = default;

void VeskLiveTextAssetSelectWindow::PickFont()
{
    QFont initial;
    if (font) {
        initial.setFamily(QString::fromUtf8(obs_data_get_string(font.Get(), "face")));
        initial.setStyleName(QString::fromUtf8(obs_data_get_string(font.Get(), "style")));
        // QFont accepts only point sizes above 0, so for a missing or zero size the default font's
        // size stays.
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
    // With the editor as context, Qt drops the connection if the editor is destroyed first, and
    // the lambda can't reach a dead window.
    connect(picker, &QFontDialog::fontSelected, this, [this](const QFont &chosen) {
        if (!font) {
            return;
        }
        // The choice goes into the held font object, which Apply puts under "font". Opening the
        // picker again before OK therefore starts from this choice.
        obs_data_set_string(font.Get(), "face", chosen.family().toUtf8().constData());
        obs_data_set_string(font.Get(), "style", chosen.styleName().toUtf8().constData());
        obs_data_set_int(font.Get(), "size", chosen.pointSize());
        obs_data_set_int(font.Get(), "flags", FontFlagsOf(chosen));
    });
    RunPicker(this, picker);
}

// Serves the text colour and the outline colour, which differ only in their keys. The lambda below
// keeps the bare key pointers until a colour is confirmed, so callers must pass strings that live
// that long, such as literals.
void VeskLiveTextAssetSelectWindow::PickColor(const char *colorKey, const char *opacityKey)
{
    QColor initial;
    if (settings) {
        initial =
            ShownColor({obs_data_get_int(settings.Get(), colorKey), obs_data_get_int(settings.Get(), opacityKey)});
    }
    auto *picker = new QColorDialog;
    // A native colour dialog would ignore the style sheet set below.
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
        // One picked colour with alpha is split over two keys, the reverse of what ShownColor
        // joins above.
        const StoredColor stored = StoredColorOf(chosen);
        obs_data_set_int(settings.Get(), colorKey, stored.color);
        obs_data_set_int(settings.Get(), opacityKey, stored.opacity);
    });
    RunPicker(this, picker);
}

void VeskLiveTextAssetSelectWindow::Apply()
{
    if (settings) {
        obs_data_set_string(settings.Get(), "text", ui->PlainTextEdit->toPlainText().toUtf8().constData());
        // The spin box is both switch and size: 3 stores true and 3, 0 stores false and 0.
        obs_data_set_bool(settings.Get(), "outline", ui->OutlineSpinBox->value() != 0);
        obs_data_set_int(settings.Get(), "outline_size", ui->OutlineSpinBox->value());
        obs_data_set_bool(settings.Get(), "vertical", ui->HorizontalLayoutCheckBox->isChecked());
        // Without a font object the stored font stays as it is.
        if (font) {
            obs_data_set_obj(settings.Get(), "font", font.Get());
        }
        // These are already the source's own settings, so the call is needed to make the source
        // act on the changed values.
        obs_source_update(source, settings.Get());
    }
    // Outside the check, so OK closes the editor even when there are no settings to write.
    EndHostFrame(this, 1);
}
