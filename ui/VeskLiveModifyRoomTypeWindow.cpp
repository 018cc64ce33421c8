#include "ui/VeskLiveModifyRoomTypeWindow.h"

#include "ui/HostedDialog.h"
#include "ui/StyleBlocks.h"
#include "ui_VeskLiveModifyRoomTypeWindow.h"

#include <VeskUai/VeskUai.h>

namespace {

std::string TextOf(const char *text)
{
    return text != nullptr ? text : "";
}

} // namespace

VeskLiveModifyRoomTypeWindow::VeskLiveModifyRoomTypeWindow(IVeskUaiSession *session)
    : ui(std::make_unique<Ui::VeskLiveModifyRoomTypeWindow>()), session(session)
{
    ui->setupUi(this);
    setStyleSheet(StyleBlocks::DialogPageHeader() + StyleBlocks::CheckBox() + StyleBlocks::ComboBox() +
                  StyleBlocks::PushButton());
    for (QComboBox *box : {ui->RoomTypeComboBox, ui->RoomChildTypeComboBox, ui->DialectTypeComboBox}) {
        box->setStyleSheet(StyleBlocks::ComboBox30());
    }
    ui->OkButton->setStyleSheet(StyleBlocks::PrimaryButton());
    ui->CancelButton->setStyleSheet(StyleBlocks::SecondaryButton());

    if (FAILED(session->GetRoomInfo(&roomInfo))) {
        roomInfo = nullptr;
    }

    CategoryList *categoryList = nullptr;
    if (SUCCEEDED(session->GetCategories(&categoryList))) {
        for (uint64_t i = 0; i < categoryList->count; ++i) {
            categories.emplace_back(TextOf(categoryList->entries[i].id), TextOf(categoryList->entries[i].name));
        }
        session->FreeMemory(categoryList);
    }
    for (const auto &[id, name] : categories) {
        ui->RoomTypeComboBox->addItem(QString::fromStdString(name));
    }
    ui->RoomTypeComboBox->setCurrentIndex(-1);
    connect(ui->RoomTypeComboBox, &QComboBox::currentIndexChanged, this, &VeskLiveModifyRoomTypeWindow::CategoryChanged);
    const std::string categoryId = roomInfo != nullptr ? TextOf(roomInfo->categoryId) : std::string();
    if (!categories.empty()) {
        ui->RoomTypeComboBox->setCurrentIndex(
            PreselectedIndex(categories, categoryId, [](const auto &entry) { return entry.first; }));
    }

    DialectList *dialectList = nullptr;
    if (SUCCEEDED(session->GetDialects(&dialectList))) {
        for (uint64_t i = 0; i < dialectList->count; ++i) {
            dialects.push_back(TextOf(dialectList->entries[i]));
        }
        session->FreeMemory(dialectList);
    }
    ui->DialectTypeComboBox->clear();
    for (const std::string &dialect : dialects) {
        ui->DialectTypeComboBox->addItem(QString::fromStdString(dialect));
    }
    ui->DialectTypeComboBox->setCurrentIndex(-1);
    const std::string dialect =
        roomInfo != nullptr && roomInfo->dialect != nullptr ? TextOf(roomInfo->dialect) : std::string();
    if (!dialects.empty()) {
        ui->DialectTypeComboBox->setCurrentIndex(
            roomInfo != nullptr && roomInfo->dialect != nullptr
                ? PreselectedIndex(dialects, dialect, [](const std::string &entry) { return entry; })
                : 0);
    }

    connect(ui->OkButton, &QPushButton::clicked, this, &VeskLiveModifyRoomTypeWindow::Confirm);
    connect(ui->CancelButton, &QPushButton::clicked, this, [this] { EndHostFrame(this, 0); });
}

VeskLiveModifyRoomTypeWindow::~VeskLiveModifyRoomTypeWindow()
{
    if (roomInfo != nullptr) {
        session->FreeMemory(roomInfo);
    }
}

void VeskLiveModifyRoomTypeWindow::CategoryChanged(int index)
{
    childCategories.clear();
    if (index >= 0 && static_cast<size_t>(index) < categories.size()) {
        ChildCategoryList *children = nullptr;
        if (SUCCEEDED(session->GetChildCategories(categories[static_cast<size_t>(index)].first.c_str(), &children))) {
            for (uint64_t i = 0; i < children->count; ++i) {
                childCategories.emplace_back(children->entries[i].id, TextOf(children->entries[i].name));
            }
            session->FreeMemory(children);
        }
    }
    ui->RoomChildTypeComboBox->clear();
    for (const auto &[id, name] : childCategories) {
        ui->RoomChildTypeComboBox->addItem(QString::fromStdString(name));
    }
    ui->RoomChildTypeComboBox->setCurrentIndex(-1);
    if (!childCategories.empty()) {
        const std::string childId = roomInfo != nullptr ? TextOf(roomInfo->childCategoryId) : std::string();
        ui->RoomChildTypeComboBox->setCurrentIndex(
            PreselectedIndex(childCategories, childId, [](const auto &entry) { return std::to_string(entry.first); }));
    }
}

void VeskLiveModifyRoomTypeWindow::Confirm()
{
    // A list that came back empty is not indexed: that change is skipped, the others are sent.
    const int category = ui->RoomTypeComboBox->currentIndex();
    const int child = ui->RoomChildTypeComboBox->currentIndex();
    if (category >= 0 && static_cast<size_t>(category) < categories.size() && child >= 0 &&
        static_cast<size_t>(child) < childCategories.size()) {
        session->ModifyCategory(categories[static_cast<size_t>(category)].first.c_str(),
                                childCategories[static_cast<size_t>(child)].first);
    }
    const int dialect = ui->DialectTypeComboBox->currentIndex();
    if (dialect >= 0 && static_cast<size_t>(dialect) < dialects.size()) {
        session->ModifyDialect(dialects[static_cast<size_t>(dialect)].c_str());
    }
    EndHostFrame(this, 1);
}
