#include "editors/EditorForm.h"

#include "broadcast/ObsHandles.h"
#include "ui/HostedDialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <obs.h>

namespace EditorSheets {

QString RoundLineEdit() { return QStringLiteral("QLineEdit {\n    border-radius: 15px;\n    padding: 0 20px; \n}"); }
QString RoundButton12() { return QStringLiteral("QPushButton {\n    border-radius: 12px;\n}\n"); }
QString RoundButton10() { return QStringLiteral("QPushButton {\n    border-radius: 10px;\n}\n"); }
QString RoundComboBox()
{
    return QStringLiteral("QComboBox {\n    border-radius: 15px;\n    padding: 0 20px;\n}\n\n"
                          "QComboBox::drop-down {\n    right: 16px;\n}\n");
}
QString OkButton()
{
    return QStringLiteral("QPushButton {\n    border-radius: 15px;\n}\n\nQPushButton, QPushButton:pressed, "
                          "QPushButton:hover, QPushButton:disabled {\n    background: #FFD800;\n    color: #3B4043;\n}\n");
}
QString CancelButton() { return QStringLiteral("QPushButton {\n    border-radius: 15px;\n}\n"); }

} // namespace EditorSheets

EditorForm BuildEditorForm(QWidget *editor, const QString &kind, int spacing, EditorMargins margins,
                           const std::function<void(QVBoxLayout *)> &fill)
{
    auto *internal = new QVBoxLayout(editor);
    internal->setObjectName(kind + QStringLiteral("AssetSelectInternalLayout"));
    internal->setSpacing(0);
    internal->setContentsMargins(0, 0, 0, 0);

    EditorForm form;
    form.rows = new QVBoxLayout;
    form.rows->setObjectName(kind + QStringLiteral("AssetSelectLayout"));
    form.rows->setSpacing(spacing);
    int left = 0, top = 0, right = 0, bottom = 0;
    form.rows->getContentsMargins(&left, &top, &right, &bottom);
    form.rows->setContentsMargins(margins.left, margins.top, margins.right, margins.bottom >= 0 ? margins.bottom : bottom);
    internal->addLayout(form.rows);
    fill(form.rows);
    form.rows->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    const ButtonStrip strip = BuildButtonStrip(editor);
    internal->addWidget(strip.widget);
    form.ok = strip.ok;
    form.cancel = strip.cancel;
    return form;
}

ButtonStrip BuildButtonStrip(QWidget *editor)
{
    auto *strip = new QWidget;
    strip->setObjectName(QStringLiteral("DialogSelectionWidget"));
    strip->setMinimumSize(0, 64);
    strip->setMaximumSize(16777215, 64);
    auto *buttons = new QHBoxLayout(strip);
    buttons->setObjectName(QStringLiteral("hboxLayout"));
    buttons->setSpacing(30);
    buttons->setContentsMargins(0, 17, 0, 17);
    ButtonStrip result{strip, new QPushButton(QStringLiteral("确定")), new QPushButton(QStringLiteral("取消"))};
    result.ok->setObjectName(QStringLiteral("OkButton"));
    result.ok->setStyleSheet(EditorSheets::OkButton());
    result.ok->setDefault(true);
    result.cancel->setObjectName(QStringLiteral("CancelButton"));
    result.cancel->setStyleSheet(EditorSheets::CancelButton());
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    for (QPushButton *button : {result.ok, result.cancel}) {
        button->setFixedSize(88, 30);
        buttons->addWidget(button);
    }
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

    QObject::connect(result.cancel, &QPushButton::clicked, editor, [editor] { EndHostFrame(editor, 0); });
    return result;
}

void ApplyEditorSettings(QWidget *editor, obs_source_t *source, const std::function<void(obs_data_t *)> &write)
{
    const ObsData settings(obs_data_create());
    write(settings.Get());
    obs_source_update(source, settings.Get());
    EndHostFrame(editor, 1);
}

void FillListBox(QComboBox *box, const std::vector<DeviceEntry> &items, const char *storedValue)
{
    for (const DeviceEntry &item : items) {
        box->addItem(QString::fromStdString(item.name));
    }
    if (storedValue == nullptr) {
        return;
    }
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].id == storedValue) {
            box->setCurrentIndex(static_cast<int>(i));
            return;
        }
    }
}
