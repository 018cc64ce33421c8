/*
 * Wraps a content widget in a dialog with its own title bar. The constructor builds the form, then
 * hands the title bar and close button to the agent; SetContent inserts the content, whose title
 * reaches the label through the windowTitleChanged signal.
 */
#include "widgets/VeskFramelessDialog.h"

#include "ui_VeskFramelessDialog.h"
#include "widgets/FramelessWindowAgent.h"
#include "widgets/StyleBlocks.h"

VeskFramelessDialog::VeskFramelessDialog() : QDialog(nullptr), ui(std::make_unique<Ui::VeskFramelessDialog>())
{
    if (objectName().isEmpty()) {
        setObjectName(QStringLiteral("VeskFramelessDialog"));
    }
    ui->setupUi(this);
    setStyleSheet(StyleBlocks::FramelessDialog());
    ui->TitleLabel->setText(QCoreApplication::translate("VeskFramelessDialog", "Title"));

    agent = new FramelessWindowAgent(this);
    agent->setup(this);
    agent->setTitleBar(ui->TitleBar);
    agent->setSystemButton(FramelessWindowAgent::SystemButton::Close, ui->CloseButton);

    connect(this, SIGNAL(windowTitleChanged(QString)), this, SLOT(WindowTitleChanged(QString)));
    connect(ui->CloseButton, SIGNAL(clicked()), this, SLOT(ClickedCloseButton()));
}

VeskFramelessDialog::~VeskFramelessDialog() = default;

void VeskFramelessDialog::SetContent(QWidget *content)
{
    // The layout reparents the content, so the frame deletes it along with itself.
    ui->Content->layout()->addWidget(content);
    setWindowIcon(content->windowIcon());
    setWindowTitle(content->windowTitle());
}

void VeskFramelessDialog::ClickedCloseButton()
{
    // 0 equals QDialog::Rejected, so closing counts as a cancel.
    done(0);
}

void VeskFramelessDialog::WindowTitleChanged(const QString &title)
{
    ui->TitleLabel->setText(title);
}
