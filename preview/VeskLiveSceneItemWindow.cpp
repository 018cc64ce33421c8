#include "preview/VeskLiveSceneItemWindow.h"

#include "preview/ItemLevelMeter.h"
#include "ui_VeskLiveSceneItemWindow.h"

#include <QEvent>
#include <QIcon>
#include <QPushButton>

#include <obs.h>

#include <map>

namespace {

// A button's pictures, plain and under the pointer. They are made once for all rows: the rows are
// made anew at every scene switch, and pictures made per row (as style sheet icons are) would each
// take new room in Qt's pixmap cache, a churn that leaves the heap ever larger over a long show.
struct RowIcons {
    QIcon normal;
    QIcon hover;
};

const RowIcons &IconsOf(QLatin1String name)
{
    // Kept for the whole run (never torn down after the application).
    static auto *made = new std::map<QString, RowIcons>;
    auto found = made->find(name);
    if (found == made->end()) {
        const QString path = QStringLiteral(":/VeskLive/MainWindow/SceneArea/%1/").arg(name);
        found = made->emplace(name, RowIcons{QIcon(path + "Normal"), QIcon(path + "Hover")}).first;
    }
    return found->second;
}

// Shows the button's picture for its state: checked or not, and the hover picture while the
// pointer is over it.
class RowButtonIcon : public QObject {
public:
    RowButtonIcon(QPushButton *button, const RowIcons &unchecked, const RowIcons &checked)
        : QObject(button), button(button), unchecked(unchecked), checked(checked)
    {
        button->installEventFilter(this);
        connect(button, &QPushButton::toggled, this, [this] { Show(); });
        Show();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
            hovered = event->type() == QEvent::Enter;
            Show();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void Show()
    {
        const RowIcons &icons = button->isChecked() ? checked : unchecked;
        button->setIcon(hovered ? icons.hover : icons.normal);
    }

    QPushButton *button;
    const RowIcons &unchecked;
    const RowIcons &checked;
    bool hovered = false;
};

constexpr const char *ButtonSheet = "QPushButton { border-style: outset; background: transparent; }";

void SetRowIcon(QPushButton *button, const char *name)
{
    button->setStyleSheet(QLatin1String(ButtonSheet));
    const QLatin1String key(name); // a named key: the pictures live in the cache, not in a temporary
    const RowIcons &icons = IconsOf(key);
    new RowButtonIcon(button, icons, icons);
}

} // namespace

VeskLiveSceneItemWindow::VeskLiveSceneItemWindow(obs_sceneitem_t *item, Actions actions)
    : ui(std::make_unique<Ui::VeskLiveSceneItemWindow>()), item(item), actions(std::move(actions))
{
    ui->setupUi(this);
    SetRowIcon(ui->SettingButton, "Setting");
    SetRowIcon(ui->ArrowUpButton, "ArrowUp");
    SetRowIcon(ui->ArrowDownButton, "ArrowDown");
    SetRowIcon(ui->RemoveButton, "Remove");
    ui->VisibilityButton->setStyleSheet(QLatin1String(ButtonSheet));
    new RowButtonIcon(ui->VisibilityButton, IconsOf(QLatin1String("Hidden")), IconsOf(QLatin1String("Visible")));

    obs_source_t *source = obs_sceneitem_get_source(item);
    ui->DescriptionLabel->setTextFormat(Qt::PlainText);
    ui->DescriptionLabel->setText(QString::fromUtf8(obs_source_get_name(source)));
    // A source with sound shows its level beside its name.
    if (ItemLevelMeter::HasSound(source)) {
        ui->horizontalLayout->insertWidget(1, new ItemLevelMeter(ObsSource::Share(source), this));
    }
    ui->VisibilityButton->setChecked(obs_sceneitem_visible(item));

    connect(ui->SettingButton, &QPushButton::clicked, this, [this] { this->actions.openSettings(this->item); });
    connect(ui->ArrowUpButton, &QPushButton::clicked, this, [this] { this->actions.move(this->item, true); });
    connect(ui->ArrowDownButton, &QPushButton::clicked, this, [this] { this->actions.move(this->item, false); });
    connect(ui->RemoveButton, &QPushButton::clicked, this, [this] { this->actions.remove(this->item); });
    connect(ui->VisibilityButton, &QPushButton::clicked, this,
            [this](bool checked) { this->actions.setVisible(this->item, checked); });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](QPoint position) { this->actions.openMenu(this->item, mapToGlobal(position)); });
}

VeskLiveSceneItemWindow::~VeskLiveSceneItemWindow() = default;

void VeskLiveSceneItemWindow::SetPicked(bool picked)
{
    ui->DescriptionLabel->setStyleSheet(picked ? QStringLiteral("background: transparent; color: #FFD800;")
                                               : QStringLiteral("background: transparent;"));
}
