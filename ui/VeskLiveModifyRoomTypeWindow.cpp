/*
 * Fills three combo boxes with the platform's categories, child categories and dialects, and sends
 * the choice back when it is confirmed. The constructor starts one background job that gathers a
 * Choices value, and Fill puts it into the boxes on its return. From then on a category change
 * goes through CategoryChanged, which fetches the matching child list in a second kind of job. Box
 * positions are used as indexes into the member vectors, so a box and its vector must be changed
 * together. Confirm reads those positions, sends the changes in the background and either ends the
 * page or lets the user try again.
 */
#include "ui/VeskLiveModifyRoomTypeWindow.h"

#include "platform/RunInBackground.h"
#include "ui/RoomChange.h"
#include "ui_VeskLiveModifyRoomTypeWindow.h"
#include "widgets/HostedDialog.h"
#include "widgets/StyleBlocks.h"

#include <QLabel>
#include <QLayout>
#include <QSignalBlocker>
#include <QThreadPool>

#include <VeskUai/VeskUai.h>
#include <optional>

namespace {

// The platform's structures may hold null text, and building a std::string from null is undefined,
// so null becomes an empty string here.
std::string TextOf(const char *text)
{
    return text != nullptr ? text : "";
}

} // namespace

// What the window shows, as the platform answered: the lists and the room's current choices.
struct VeskLiveModifyRoomTypeWindow::Choices {
    bool haveRoom = false;
    // Stays empty when the room could not be read; the preselection then falls back to the first
    // category unless an entry has an empty id too.
    std::string categoryId;
    std::string childCategoryId;
    // Without a value when the room was not read or reported a null dialect. Fill then selects the
    // first dialect.
    std::optional<std::string> dialect;
    std::vector<std::pair<std::string, std::string>> categories;
    std::vector<std::string> dialects;
    // The child categories of the category that will be preselected.
    std::vector<std::pair<uint64_t, std::string>> childCategories;
};

namespace {

// Blocks on the session, so both callers run it inside a background job. A failed call gives the
// same empty result as a category without children, and Confirm skips the category change in
// either case.
std::vector<std::pair<uint64_t, std::string>> ReadChildCategories(IVeskUaiSession *session, const std::string &id)
{
    std::vector<std::pair<uint64_t, std::string>> children;
    ChildCategoryList *list = nullptr;
    if (SUCCEEDED(session->GetChildCategories(id.c_str(), &list))) {
        for (uint64_t i = 0; i < list->count; ++i) {
            children.emplace_back(list->entries[i].id, TextOf(list->entries[i].name));
        }
        // The list belongs to the session's allocator. Ids and names were copied above, so nothing
        // in the result points into the freed block.
        session->FreeMemory(list);
    }
    return children;
}

} // namespace

// Shows the page with its boxes and OK button disabled, then starts the job that reads the lists.
// The jobs hold the raw session pointer, so the session must outlive them as well as the window.
VeskLiveModifyRoomTypeWindow::VeskLiveModifyRoomTypeWindow(IVeskUaiSession *session)
    : ui(std::make_unique<Ui::VeskLiveModifyRoomTypeWindow>()), session(session), hint(new QLabel(this))
{
    ui->setupUi(this);
    setStyleSheet(StyleBlocks::DialogPageHeader() + StyleBlocks::CheckBox() + StyleBlocks::ComboBox() +
                  StyleBlocks::PushButton());
    for (QComboBox *box : {ui->RoomTypeComboBox, ui->RoomChildTypeComboBox, ui->DialectTypeComboBox}) {
        box->setStyleSheet(StyleBlocks::ComboBox30());
        box->setEnabled(false);
        box->setPlaceholderText(QStringLiteral("正在获取…"));
    }
    ui->OkButton->setStyleSheet(StyleBlocks::PrimaryButton());
    ui->CancelButton->setStyleSheet(StyleBlocks::SecondaryButton());
    // Confirm must not run before Fill has supplied the lists its positions refer to. Cancel stays
    // usable meanwhile.
    ui->OkButton->setEnabled(false);
    hint->setObjectName(QStringLiteral("RoomTypeHintLabel"));
    hint->setStyleSheet(QStringLiteral("font-family: \"Microsoft YaHei\"; font-size: 12px; color: #FFD800;"));
    hint->setWordWrap(true);
    // Needs the layout that setupUi installed; the hint is not part of the form and goes in at its
    // end.
    layout()->addWidget(hint);
    connect(ui->OkButton, &QPushButton::clicked, this, &VeskLiveModifyRoomTypeWindow::Confirm);
    connect(ui->CancelButton, &QPushButton::clicked, this, [this] { EndHostFrame(this, 0); });

    // The first function does the blocking calls and touches no widget, only its own Choices. The
    // second one updates the boxes. Each of the platform calls may fail by itself: its part of
    // Choices then stays empty and the others are still shown.
    platform::RunInBackground(
        QThreadPool::globalInstance(), this,
        [session] {
            Choices choices;
            RoomInfo *room = nullptr;
            if (SUCCEEDED(session->GetRoomInfo(&room))) {
                choices.haveRoom = true;
                choices.categoryId = TextOf(room->categoryId);
                choices.childCategoryId = TextOf(room->childCategoryId);
                if (room->dialect != nullptr) {
                    choices.dialect = room->dialect;
                }
                session->FreeMemory(room);
            }
            CategoryList *categoryList = nullptr;
            if (SUCCEEDED(session->GetCategories(&categoryList))) {
                for (uint64_t i = 0; i < categoryList->count; ++i) {
                    choices.categories.emplace_back(TextOf(categoryList->entries[i].id),
                                                    TextOf(categoryList->entries[i].name));
                }
                session->FreeMemory(categoryList);
            }
            // PreselectedIndex returns 0 for an empty list too, so the list must be known to have
            // an entry before it is indexed.
            if (!choices.categories.empty()) {
                // Must choose the same category as Fill does, or the child list would belong to
                // another one. With ids "1", "2", "3" and the room in "2", the index is 1 and the
                // children of "2" are read.
                const int index = PreselectedIndex(choices.categories, choices.categoryId,
                                                   [](const auto &entry) { return entry.first; });
                choices.childCategories =
                    ReadChildCategories(session, choices.categories[static_cast<size_t>(index)].first);
            }
            DialectList *dialectList = nullptr;
            if (SUCCEEDED(session->GetDialects(&dialectList))) {
                for (uint64_t i = 0; i < dialectList->count; ++i) {
                    choices.dialects.push_back(TextOf(dialectList->entries[i]));
                }
                session->FreeMemory(dialectList);
            }
            return choices;
        },
        [this](const Choices &choices) { Fill(choices); });
}

// Defined here because the unique_ptr needs the complete Ui type to delete it, and the header only
// declares that type.
VeskLiveModifyRoomTypeWindow::~VeskLiveModifyRoomTypeWindow() = default;

// Meant to run once per window: it appends to the boxes without clearing them and connects
// CategoryChanged at the end of the category part.
void VeskLiveModifyRoomTypeWindow::Fill(const Choices &choices)
{
    for (QComboBox *box : {ui->RoomTypeComboBox, ui->RoomChildTypeComboBox, ui->DialectTypeComboBox}) {
        box->setEnabled(true);
        box->setPlaceholderText(QString());
    }
    ui->OkButton->setEnabled(true);
    // Kept beyond this call, so that going back to the room's own category preselects its child
    // again.
    roomChildCategoryId = choices.childCategoryId;
    categories = choices.categories;
    {
        // The first item added to an empty box becomes current by itself; listeners are not told
        // about such intermediate selections.
        const QSignalBlocker quiet(ui->RoomTypeComboBox);
        for (const auto &[id, name] : categories) {
            ui->RoomTypeComboBox->addItem(QString::fromStdString(name));
        }
        // An empty list needs -1 explicitly, since PreselectedIndex would answer 0.
        ui->RoomTypeComboBox->setCurrentIndex(
            categories.empty() ? -1 : PreselectedIndex(categories, choices.categoryId, [](const auto &entry) {
                return entry.first;
            }));
    }
    childCategories = choices.childCategories;
    ShowChildCategories(roomChildCategoryId);
    // Connected only now that the preselected category and its children are in place. Connected
    // earlier, the initial selection could ask for the same child list a second time.
    connect(ui->RoomTypeComboBox, &QComboBox::currentIndexChanged, this,
            &VeskLiveModifyRoomTypeWindow::CategoryChanged);

    dialects = choices.dialects;
    for (const std::string &dialect : dialects) {
        ui->DialectTypeComboBox->addItem(QString::fromStdString(dialect));
    }
    // With no dialects the box stays at -1, which Confirm takes as no dialect to send.
    ui->DialectTypeComboBox->setCurrentIndex(-1);
    if (!dialects.empty()) {
        ui->DialectTypeComboBox->setCurrentIndex(
            choices.dialect
                ? PreselectedIndex(dialects, *choices.dialect, [](const std::string &entry) { return entry; })
                : 0);
    }
}

// Replaces the child list after the user picks another category.
void VeskLiveModifyRoomTypeWindow::CategoryChanged(int index)
{
    // Emptied before the request, so that a child of the former category cannot be paired with the
    // new one.
    childCategories.clear();
    ShowChildCategories(roomChildCategoryId);
    if (index < 0 || static_cast<size_t>(index) >= categories.size()) {
        return;
    }
    // The child list comes from the platform off the GUI thread; only the newest choice's answer
    // is shown, and 确定 waits for it.
    const uint64_t asked = ++childRequest;
    ui->RoomChildTypeComboBox->setEnabled(false);
    ui->RoomChildTypeComboBox->setPlaceholderText(QStringLiteral("正在获取…"));
    ui->OkButton->setEnabled(false);
    // The job gets its own copy of the category id and does not read the window's vectors from
    // another thread.
    platform::RunInBackground(
        QThreadPool::globalInstance(), this,
        [session = session, id = categories[static_cast<size_t>(index)].first] {
            return ReadChildCategories(session, id);
        },
        [this, asked](const std::vector<std::pair<uint64_t, std::string>> &children) {
            // Picking A and then B makes requests 1 and 2. If A's answer comes last or first, 1
            // differs from childRequest 2 and is dropped, and the controls wait for B's.
            if (asked != childRequest) {
                return;
            }
            childCategories = children;
            ui->RoomChildTypeComboBox->setEnabled(true);
            ui->RoomChildTypeComboBox->setPlaceholderText(QString());
            ui->OkButton->setEnabled(true);
            ShowChildCategories(roomChildCategoryId);
        });
}

// Rebuilds the child box from childCategories, which the caller must have set first.
void VeskLiveModifyRoomTypeWindow::ShowChildCategories(const std::string &preselectedId)
{
    ui->RoomChildTypeComboBox->clear();
    for (const auto &[id, name] : childCategories) {
        ui->RoomChildTypeComboBox->addItem(QString::fromStdString(name));
    }
    ui->RoomChildTypeComboBox->setCurrentIndex(-1);
    if (!childCategories.empty()) {
        // Child ids are numbers while the room gives its id as text, so they are compared in
        // decimal: 27 matches "27" but not "027". Without a match the first child is selected.
        ui->RoomChildTypeComboBox->setCurrentIndex(PreselectedIndex(
            childCategories, preselectedId, [](const auto &entry) { return std::to_string(entry.first); }));
    }
}

void VeskLiveModifyRoomTypeWindow::Confirm()
{
    // A list that came back empty is not indexed: that change is skipped, the others are sent.
    std::optional<std::pair<std::string, uint64_t>> category;
    const int categoryIndex = ui->RoomTypeComboBox->currentIndex();
    const int child = ui->RoomChildTypeComboBox->currentIndex();
    // Category and child are sent in one call, so both positions must be valid or neither is sent.
    if (categoryIndex >= 0 && static_cast<size_t>(categoryIndex) < categories.size() && child >= 0 &&
        static_cast<size_t>(child) < childCategories.size()) {
        category.emplace(categories[static_cast<size_t>(categoryIndex)].first,
                         childCategories[static_cast<size_t>(child)].first);
    }
    std::optional<std::string> dialect;
    const int dialectIndex = ui->DialectTypeComboBox->currentIndex();
    if (dialectIndex >= 0 && static_cast<size_t>(dialectIndex) < dialects.size()) {
        dialect = dialects[static_cast<size_t>(dialectIndex)];
    }
    // The window waits for the platform without being held; 取消 still answers at once.
    ui->OkButton->setEnabled(false);
    hint->setText(QStringLiteral("正在保存…"));
    // The choices are captured by value, so later changes in the boxes do not alter what is being
    // sent.
    platform::RunInBackground(
        QThreadPool::globalInstance(), this,
        [session = session, category, dialect] {
            RoomChangeAnswer answer;
            // When there is nothing to send, the answer stays a success.
            answer.result = S_OK;
            if (category) {
                answer = SendRoomChange(
                    session, [&] { return session->ModifyCategory(category->first.c_str(), category->second); });
            }
            // The dialect follows only if the category was not refused, so the answer is that of
            // the last call made. A refused dialect leaves the new category in place.
            if (SUCCEEDED(answer.result) && dialect) {
                answer = SendRoomChange(session, [&] { return session->ModifyDialect(dialect->c_str()); });
            }
            return answer;
        },
        [this](const RoomChangeAnswer &answer) {
            // False means that the page stays open, so OK is enabled again for another try.
            if (!EndPageOnRoomChange(this, hint, answer)) {
                ui->OkButton->setEnabled(true);
            }
        });
}
