/*
 * Shows the address book for editing and lets the user pick recipients from it. CAddressBookDlg
 * edits its own copy of the book: the entry sheet, Delete and the imports change that copy,
 * m_bChanged records it, and FillList rebuilds the rows. CAddressSelectDlg turns recipient strings
 * into rows on opening and back into strings on OK. List rows carry raw pointers to entries the
 * book owns, so a row may not be used once its entry is gone. Texts are CP932 in the entries and
 * Unicode in the widgets, and are converted on the way.
 */
#include "mailtools/AddressDialogs.h"

#include "mailtools/AddressBook.h"

#include "core/CodePage.h"
#include "core/FileError.h"
#include "core/Profile.h"
#include "mailtools/AddressExchange.h"
#include "core/StringTable.h"
#include "ui/CommandRouter.h"
#include "ui/ControlId.h"
#include "ui/DialogUnits.h"
#include "ui/MessageBox.h"
#include "ui/WaitCursor.h"
#include "vxext/ButtonCtrls.h"
#include "vxext/MyFileDialog.h"
#include "vxext/SortHeaderCtrl.h"
#include "ui/Cp932Text.h"
#include "vxext/VxEmailUtil.h"

#include <QtGui/QAction>
#include <QtGui/QGuiApplication>
#include <QtGui/QInputMethodEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace {

// Ids of texts looked up with LoadStringId. AddAddressDialogStrings registers them and has to run
// before a dialog asks for one.
enum : unsigned {
    IDS_NAME = 10062, IDS_TEL = 10066, IDS_EMAIL = 10059, IDS_MEMO = 10061, IDS_SET_ADDRESS = 10125,
    IDS_PHONEBOOK_FILTER = 10081, IDS_VCARD_FILTER = 10094, IDS_VCARD_TITLE = 10095,
    IDS_NO_NAME = 15003, IDS_BOOK_CHANGED = 15084, IDS_IMPORTED = 15062, IDS_EXPORTED = 15093,
    IDS_ASK_OE = 15021, IDS_ASK_OUTLOOK = 15020, IDS_ASK_VCARD = 15022,
    IDS_NO_IMPORT_OE = 15054, IDS_NO_IMPORT_OUTLOOK = 15053, IDS_NO_IMPORT_VCARD = 15055,
    IDS_NO_EXPORT_OE = 15051, IDS_NO_EXPORT_OUTLOOK = 15050, IDS_NO_EXPORT_VCARD = 15052,
};
// The vCard export's own filter and title (UTF-8), which have no string ids.
constexpr const char* kVCardExportFilter = "vCard File (*.vcf)|*.vcf|All Files (*.*)|*.*||";
constexpr const char* kVCardExportTitle = "vCard\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB\xE3\x81\xAE\xE6\x8C\x87\xE5\xAE\x9A";
// The phone-book file's flags, which the vCard files share.
constexpr unsigned kBookFileFlags =
    CMyFileDialog::OFN_HIDEREADONLY | CMyFileDialog::OFN_PATHMUSTEXIST | CMyFileDialog::OFN_FILEMUSTEXIST;

// The failure's text; with a file, followed by the file and why.
void ShowFailure(unsigned failure, const std::string& path, const std::string& reason, QWidget* parent)
{
    if (path.empty())
        VxMessageBox(LoadStringId(failure), MB_OK, parent);
    else
        VxFileErrorBox(LoadStringId(failure), path, reason, MB_OK, parent);
}

// Command ids shared by the menu items and the router's handlers in CAddressBookDlg; an item works
// only when both sides use the same id.
enum : unsigned {
    ID_IMPORT_OE = 32827, ID_IMPORT_OUTLOOK = 32826, ID_IMPORT_PHONEBOOK = 32825, ID_IMPORT_VCARD = 32828,
    ID_EXPORT_OE = 32809, ID_EXPORT_OUTLOOK = 32808, ID_EXPORT_VCARD = 32810,
};

// These helpers are the border between the two encodings: AddrText for entry bytes going to a
// widget, AddrBytes for the way back, and AddrString for a table text.
QString AddrText(const std::string& cp932Text) { return QString::fromStdString(cp932::ToUtf8(cp932Text)); }
std::string AddrBytes(const QString& text) { return cp932::FromUtf8(text.toStdString()); }
QString AddrString(unsigned id) { return AddrText(LoadStringId(id)); }

QPushButton* AddrButton(QWidget* parent, int id, const char* text)
{
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    // With auto-default on, a focused button would take the Enter key. A dialog that wants Enter
    // to press OK has to call setDefault itself, as the entry sheet does.
    b->setAutoDefault(false);
    SetControlId(b, id);
    return b;
}

// Inserts one row for an entry and keeps the entry's address in the user data of column 0, where
// ListEntry finds it. An index past the end is lowered to the row count, so callers may pass a
// position that has gaps before it.
void AddrRow(QTreeWidget* list, int index, const CAddressEntry* e, bool memo)
{
    auto* item = new QTreeWidgetItem;
    item->setText(0, AddrText(e->GetName()));
    item->setText(1, AddrText(e->GetTel()));
    item->setText(2, AddrText(e->GetEmail()));
    if (memo)
        item->setText(3, AddrText(e->GetMemo()));
    item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(e)));
    list->insertTopLevelItem(std::min(index, list->topLevelItemCount()), item);
}

// The column order has to match the texts AddrRow sets: name, telephone, e-mail and, where wanted,
// memo. Sort keys count columns in the same order.
void AddrColumns(QTreeWidget* list, bool memo)
{
    QStringList titles{AddrString(IDS_NAME), AddrString(IDS_TEL), AddrString(IDS_EMAIL)};
    if (memo)
        titles << AddrString(IDS_MEMO);
    list->setColumnCount(int(titles.size()));
    list->setHeaderLabels(titles);
    list->setRootIsDecorated(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setUniformRowHeights(true);
}

bool IsKanaOnly(const QString& s)
{
    // An empty text must not count as kana. A commit normally arrives with an empty preedit, and
    // CKanjiRubiEdit would otherwise overwrite the reading it has remembered just before using it.
    if (s.isEmpty())
        return false;
    for (QChar c : s) {
        const ushort u = c.unicode();
        if (!((u >= 0x3041 && u <= 0x309F) || (u >= 0x30A0 && u <= 0x30FF)))
            return false;
    }
    return true;
}

// Shared by the whole program. While it is null, RunEntrySheet shows the real sheet.
CAddressBookDlg::SheetRunner g_sheetRunner = nullptr;

} // namespace

namespace mailtools {

void AddAddressDialogStrings(CStringTable& t)
{
    mailtools::AddAddressExchangeStrings(t);
    t.Add(IDS_NAME, "Name");
    t.Add(IDS_TEL, "Telephone Number");
    t.Add(IDS_EMAIL, "E-mail");
    t.Add(IDS_MEMO, "Memo");
    t.Add(IDS_SET_ADDRESS, "Set Address");
    t.Add(IDS_PHONEBOOK_FILTER, "PhoneBook (*.vxb)|*.vxb|Old PhoneBook (*.zqv;*.vxb)|*.zqv;*.vxb|");
    t.Add(IDS_VCARD_FILTER, "vCard file (*.vcf)|*.vcf| all file (*.*)|*.*||");
    t.Add(IDS_VCARD_TITLE, "Select vCard file");
    t.Add(IDS_NO_NAME, "Name is not specified.");
    t.Add(IDS_BOOK_CHANGED, "Address Book has been changed.\nSave and close?");
    t.Add(IDS_IMPORTED, "Imported data successfully.");
    t.Add(IDS_EXPORTED, "Exported data successfully.");
    t.Add(IDS_ASK_OE, "Import data from Outlook Express address book.\nIs this OK?");
    t.Add(IDS_ASK_OUTLOOK, "Import data from Outlook address folder.\nIs this OK?");
    t.Add(IDS_ASK_VCARD, "Import data from vCard file.\nIs this OK?");
    t.Add(IDS_NO_IMPORT_OE, "Unable to import data from Outlook Express.");
    t.Add(IDS_NO_IMPORT_OUTLOOK, "Unable to import data from Outlook.");
    t.Add(IDS_NO_IMPORT_VCARD, "Unable to import data from vCard.");
    t.Add(IDS_NO_EXPORT_OE, "Unable to write data to Outlook Express.");
    t.Add(IDS_NO_EXPORT_OUTLOOK, "Unable to write data to Outlook.");
    t.Add(IDS_NO_EXPORT_VCARD, "Unable to write data to vCard.");
}

} // namespace mailtools

// ---- sortable list

CSortListCtrl::CSortListCtrl(CProfile* profile, const std::string& section, QWidget* parent)
    : QTreeWidget(parent), m_pProfile(profile), m_section(section)
{
    // The sort key is the column number plus 1, and its sign gives the direction: 2 sorts column 1
    // upwards, -3 sorts column 2 downwards, and 0 leaves the rows unsorted. Without a profile or a
    // section the key is neither read here nor written in the destructor.
    if (m_pProfile && !m_section.empty())
        m_nSortKey = m_pProfile->GetProfileInt(m_section, "SortBy", 1);
    m_pHeader = new CSortHeaderCtrl(this);
    setHeader(m_pHeader);
    m_pHeader->setSectionsClickable(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
}

CSortListCtrl::~CSortListCtrl()
{
    // The key is written when the list is destroyed, so the profile has to outlive the list.
    if (m_pProfile && !m_section.empty())
        m_pProfile->WriteProfileInt(m_section, "SortBy", m_nSortKey);
}

// Takes all rows out, sorts them by the text of the key's column in the user's locale, and puts
// them back. Being a text comparison, it places "10" before "9" in a telephone column.
void CSortListCtrl::SortItems()
{
    if (m_nSortKey == 0)
        return;
    const int column = std::abs(m_nSortKey) - 1;
    const bool descending = m_nSortKey < 0;
    // Items keep their selected and focused states through the sort.
    QTreeWidgetItem* current = currentItem();
    // Has to be read before the rows are taken out, because a row that leaves the tree loses its
    // selection.
    const QList<QTreeWidgetItem*> selected = selectedItems();
    QList<QTreeWidgetItem*> items;
    while (topLevelItemCount() > 0)
        items << takeTopLevelItem(0);
    // Descending order swaps the test instead of reversing the result, so rows with equal texts
    // keep their relative order in both directions.
    std::stable_sort(items.begin(), items.end(), [&](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        const int c = QString::localeAwareCompare(a->text(column), b->text(column));
        return descending ? c > 0 : c < 0;
    });
    addTopLevelItems(items);
    // NoUpdate moves the focus without touching the selection, which the loop below restores row
    // by row.
    if (current)
        setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    for (QTreeWidgetItem* item : selected)
        item->setSelected(true);
}

// The click handler is connected once, however often this is called, since a second connection
// would flip the direction twice per click. The sort mark is refreshed on each call; column -1 is
// passed when the list is unsorted.
void CSortListCtrl::AttachSortHeader()
{
    if (!m_bAttached) {
        m_bAttached = true;
        QObject::connect(m_pHeader, &QHeaderView::sectionClicked, this, [this](int c) { OnHeaderClick(c); });
    }
    m_pHeader->SetSortImage(m_nSortKey == 0 ? -1 : std::abs(m_nSortKey) - 1, m_nSortKey > 0);
}

void CSortListCtrl::OnHeaderClick(int column)
{
    // A click on the sorted column reverses it, and a click on another column sorts that one
    // upwards. With key 2, clicking column 1 gives -2 and clicking column 0 gives 1.
    m_nSortKey = std::abs(m_nSortKey) == column + 1 ? -m_nSortKey : column + 1;
    m_pHeader->SetSortImage(column, m_nSortKey > 0);
    SortItems();
}

void CSortListCtrl::FitColumns()
{
    for (int c = 0; c < columnCount(); ++c)
        resizeColumnToContents(c);
}

// Makes one row the only selected and focused one, and scrolls to it. A negative index or one past
// the end leaves nothing selected and no current row, so callers may pass a position that no
// longer exists.
void SelectListItem(QTreeWidget* list, int index)
{
    list->clearSelection();
    QTreeWidgetItem* item = index >= 0 ? list->topLevelItem(index) : nullptr;
    if (!item) {
        list->setCurrentItem(nullptr, 0, QItemSelectionModel::NoUpdate);
        return;
    }
    list->setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    list->scrollToItem(item);
}

// Appends the selected row numbers in ascending order and returns how many it added. The vector is
// not cleared first, so callers pass an empty one.
int GetSelectedListItems(const QTreeWidget* list, std::vector<int>& indexes)
{
    int n = 0;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->isSelected()) {
            indexes.push_back(i);
            ++n;
        }
    return n;
}

// Gives back the pointer AddrRow stored, or null for a null item. It is valid only while the book
// still owns that entry.
CAddressEntry* ListEntry(const QTreeWidgetItem* item)
{
    return item ? reinterpret_cast<CAddressEntry*>(item->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

// ---- edits

void CKanjiRubiEdit::inputMethodEvent(QInputMethodEvent* e)
{
    // Remembers the last preedit that was pure kana. When the input method converts it to kanji
    // the preedit no longer passes the test, so the kana typed before the conversion survives
    // until the commit.
    if (IsKanaOnly(e->preeditString()))
        m_lastKana = e->preeditString();
    if (!e->commitString().isEmpty()) {
        // On commit the remembered kana is appended to the reading field, so a name entered in two
        // parts collects both readings. It is cleared afterwards, or a following commit without
        // kana would add it a second time.
        if (m_pBuddy && !m_lastKana.isEmpty())
            m_pBuddy->setText(m_pBuddy->text() + m_lastKana);
        m_lastKana.clear();
    }
    QLineEdit::inputMethodEvent(e);
}

CImeEdit::CImeEdit(int nImeOn, int nMode, QWidget* parent) : QLineEdit(parent)
{
    (void)nImeOn;
    // Mode 2 suggests a dial pad and mode 4 an e-mail keyboard; other modes set nothing. These are
    // hints to the input method and do not check what is typed.
    if (nMode == 2)
        setInputMethodHints(Qt::ImhDialableCharactersOnly);
    else if (nMode == 4)
        setInputMethodHints(Qt::ImhEmailCharactersOnly);
}

// ---- entry sheet

CAddressNamePage::CAddressNamePage(CAddressEntry* entry, QWidget* parent) : QDialog(parent), m_pEntry(entry)
{
    setWindowTitle(AddrString(IDS_SET_ADDRESS));
    auto* outer = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    auto* page = new QWidget(tabs);
    tabs->addTab(page, QStringLiteral("Name/Telephone Number"));
    outer->addWidget(tabs);
    const CDialogUnits du = CDialogUnits::For(this);
    auto label = [&](const char* text, int y) {
        // The label sits 2 units below the top of its edit field, which lines the two texts up.
        auto* l = new QLabel(QString::fromUtf8(text), page);
        du.Place(l, 7, y + 2, 70, 8);
    };
    auto* name = new CKanjiRubiEdit(page);
    auto* reading = new QLineEdit(page);
    auto* tel = new CImeEdit(1, 2, page);
    auto* email = new CImeEdit(1, 4, page);
    auto* memo = new QLineEdit(page);
    // The reading field is hidden and disabled but still in use: the name field fills it during
    // kana input, and accept stores its text in the entry.
    name->SetRubiBuddy(reading);
    reading->hide();
    reading->setEnabled(false);
    label("Name:", 10);
    label("Telephone Number:", 28);
    label("E-mail address:", 46);
    label("Memo:", 64);
    du.Place(name, 80, 10, 150, 12);
    du.Place(tel, 80, 28, 150, 12);
    du.Place(email, 80, 46, 150, 12);
    du.Place(memo, 80, 64, 150, 12);
    page->setMinimumSize(du.ToPixels(QSize(240, 84)));
    // accept looks the fields up by these ids, so each id has to stay on its field.
    SetControlId(name, IDC_NAME);
    SetControlId(reading, IDC_READING);
    SetControlId(tel, IDC_TEL);
    SetControlId(email, IDC_EMAIL);
    SetControlId(memo, IDC_MEMO);
    // The limits count characters, not stored bytes: 100 double-byte characters take 200 bytes in
    // CP932.
    name->setMaxLength(100);
    reading->setMaxLength(100);
    tel->setMaxLength(20);
    email->setMaxLength(100);
    memo->setMaxLength(100);
    name->setText(AddrText(entry->GetName()));
    reading->setText(AddrText(entry->GetReading()));
    tel->setText(AddrText(entry->GetTel()));
    email->setText(AddrText(entry->GetEmail()));
    memo->setText(AddrText(entry->GetMemo()));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton* ok = AddrButton(this, IDOK, "OK");
    ok->setDefault(true);
    QPushButton* cancel = AddrButton(this, IDCANCEL, "Cancel");
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);
    QObject::connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    QObject::connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
}

void CAddressNamePage::accept()
{
    // An empty name keeps the sheet open, with the focus moved to the field that needs it.
    auto* name = FindControl<QLineEdit>(this, IDC_NAME);
    if (name->text().isEmpty()) {
        VxMessageBox(IDS_NO_NAME, MB_OK, this);
        name->setFocus();
        return;
    }
    // Blanks at both ends of the number go: half- and full-width spaces and tabs.
    QString tel = FindControl<QLineEdit>(this, IDC_TEL)->text();
    // The blanks are stripped from a copy, so if a later check refuses a field, the telephone
    // field still shows what was typed.
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QChar(0x3000); };
    while (!tel.isEmpty() && blank(tel.front()))
        tel.remove(0, 1);
    while (!tel.isEmpty() && blank(tel.back()))
        tel.chop(1);
    // Every field is checked before the entry takes any of them.
    auto* reading = FindControl<QLineEdit>(this, IDC_READING);
    auto* email = FindControl<QLineEdit>(this, IDC_EMAIL);
    auto* memo = FindControl<QLineEdit>(this, IDC_MEMO);
    // Each text is paired with its edit field, which is handed on with it so that a refusal can
    // refer to the right one. The order here decides which element of bytes goes to which setter
    // below.
    const std::pair<QString, QLineEdit*> fields[] = {{name->text(), name},
                                                     {reading->text(), reading},
                                                     {tel, FindControl<QLineEdit>(this, IDC_TEL)},
                                                     {email->text(), email},
                                                     {memo->text(), memo}};
    std::string bytes[5];
    for (size_t i = 0; i < 5; ++i)
        if (!vxtext::ToCp932OrRefuse(fields[i].first, bytes[i], this, fields[i].second))
            return;
    // The entry is changed only from here on. After Cancel or a refused field it is still as it
    // was when the sheet opened.
    m_pEntry->SetName(bytes[0]);
    m_pEntry->SetReading(bytes[1]);
    m_pEntry->SetTel(bytes[2]);
    m_pEntry->SetEmail(bytes[3]);
    m_pEntry->SetMemo(bytes[4]);
    QDialog::accept();
}

// ---- address book dialog

int CAddressBookDlg::RunEntrySheet(CAddressEntry* entry, QWidget* parent)
{
    // An installed runner replaces the sheet entirely and has to return IDOK or IDCANCEL, as the
    // real sheet does here.
    if (g_sheetRunner)
        return g_sheetRunner(entry, parent);
    CAddressNamePage sheet(entry, parent);
    return sheet.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

// Returns the previous runner, so the caller can put it back when finished.
CAddressBookDlg::SheetRunner CAddressBookDlg::SetSheetRunner(SheetRunner runner)
{
    SheetRunner old = g_sheetRunner;
    g_sheetRunner = runner;
    return old;
}

// The dialog works on a deep copy of the book, so imports, edits and deletions do not reach the
// caller's book by themselves, and rejecting the dialog leaves that one untouched.
CAddressBookDlg::CAddressBookDlg(const CAddressBook& book, CProfile* profile, QWidget* parent)
    : CResizeDlgBase(parent), m_pBook(std::make_unique<CAddressBook>(book)), m_pProfile(profile)
{
    setWindowTitle(QStringLiteral("Address Book"));
    const CDialogUnits du = CDialogUnits::For(this);
    du.Resize(this, 330, 200);
    m_pList = new CSortListCtrl(profile, "AddressBookDlgList", this);
    SetControlId(m_pList, IDC_LIST);
    du.Place(m_pList, 7, 7, 250, 186);
    QPushButton* add = AddrButton(this, IDC_ADD, "Add...");
    QPushButton* edit = AddrButton(this, IDC_EDIT, "Edit...");
    QPushButton* del = AddrButton(this, IDC_DELETE, "Delete");
    m_pImport = new CDropMenuButton(QStringLiteral("Import >>"), this);
    m_pExport = new CDropMenuButton(QStringLiteral("Export >>"), this);
    SetControlId(m_pImport, IDC_IMPORT);
    SetControlId(m_pExport, IDC_EXPORT);
    QPushButton* ok = AddrButton(this, IDOK, "OK");
    QPushButton* cancel = AddrButton(this, IDCANCEL, "Cancel");
    // The five buttons are stacked in steps of 18 units, 14 for the button and 4 for the gap: they
    // start at 7, 25, 43, 61 and 79.
    int y = 7;
    for (QWidget* w : std::initializer_list<QWidget*>{add, edit, del, m_pImport, m_pExport}) {
        du.Place(w, 265, y, 58, 14);
        y += 18;
        AddCtrl(w, kLeftWhole | kRightWhole);
    }
    du.Place(ok, 265, 160, 58, 14);
    du.Place(cancel, 265, 179, 58, 14);
    AddCtrl(ok, kLeftWhole | kRightWhole | kTopFollows | kBottomFollows);
    AddCtrl(cancel, kLeftWhole | kRightWhole | kTopFollows | kBottomFollows);
    AddCtrl(m_pList, kRightWhole | kBottomFollows);

    auto* importMenu = new QMenu(m_pImport);
    auto* exportMenu = new QMenu(m_pExport);
    auto addItem = [](QMenu* m, unsigned id, const char* text) { SetControlId(m->addAction(QString::fromUtf8(text)), int(id)); };
    addItem(importMenu, ID_IMPORT_OE, "From Outlook Express...");
    addItem(importMenu, ID_IMPORT_OUTLOOK, "From Outlook...");
    addItem(importMenu, ID_IMPORT_PHONEBOOK, "From Phone Book");
    addItem(exportMenu, ID_EXPORT_OE, "To Outlook Express...");
    addItem(exportMenu, ID_EXPORT_OUTLOOK, "To Outlook...");
    m_pImport->SetDropMenu(importMenu);
    m_pExport->SetDropMenu(exportMenu);

    // Every import and export runs through the router; the vCard ones have no menu item and
    // come only as commands sent to the dialog.
    auto* router = new CCommandRouter(this);
    // The import runs while the arguments of RunImport are evaluated, so it starts only after the
    // user has answered Yes, and RunImport merely reports the result.
    router->OnCommand(ID_IMPORT_OE, [this] {
        if (VxMessageBox(IDS_ASK_OE, MB_YESNO | MB_ICONQUESTION, this) == IDYES)
            RunImport(m_pBook->ImportWab(this), IDS_NO_IMPORT_OE);
    });
    router->OnCommand(ID_IMPORT_OUTLOOK, [this] {
        if (VxMessageBox(IDS_ASK_OUTLOOK, MB_YESNO | MB_ICONQUESTION, this) == IDYES)
            RunImport(m_pBook->ImportOutlook(0, this), IDS_NO_IMPORT_OUTLOOK);
    });
    router->OnCommand(ID_IMPORT_PHONEBOOK, [this] { OnImportPhoneBook(); });
    router->OnCommand(ID_IMPORT_VCARD, [this] { OnImportVCard(); });
    router->OnCommand(ID_EXPORT_OE, [this] { RunExport(m_pBook->ExportWab(this), IDS_NO_EXPORT_OE); });
    router->OnCommand(ID_EXPORT_OUTLOOK, [this] { RunExport(m_pBook->ExportOutlook(this), IDS_NO_EXPORT_OUTLOOK); });
    router->OnCommand(ID_EXPORT_VCARD, [this] { OnExportVCard(); });
    // The two address book exports need at least one row in the list, while the vCard export needs
    // a selection.
    auto whenListed = [this](CMyCmdUI& ui) { ui.Enable(m_pList->topLevelItemCount() > 0); };
    router->OnUpdate(ID_EXPORT_OE, whenListed);
    router->OnUpdate(ID_EXPORT_OUTLOOK, whenListed);
    router->OnUpdate(ID_EXPORT_VCARD, [this](CMyCmdUI& ui) { ui.Enable(!m_pList->selectedItems().isEmpty()); });
    router->Connect();

    // The list is rebuilt only when an entry was really added; after Cancel the rows and the
    // selection stay as they are.
    QObject::connect(add, &QPushButton::clicked, this, [this] {
        if (EditAddress(nullptr))
            FillList();
    });
    QObject::connect(edit, &QPushButton::clicked, this, [this] { OnEdit(); });
    QObject::connect(del, &QPushButton::clicked, this, [this] { OnDelete(); });
    QObject::connect(m_pList, &QTreeWidget::itemDoubleClicked, this, [this] { OnEdit(); });
    QObject::connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    QObject::connect(cancel, &QPushButton::clicked, this, [this] { reject(); });

    if (m_pProfile)
        LoadProfileWindowPlacement(*m_pProfile, "AddressBook");
    // The columns have to exist before FillList sorts by one of them and fits their widths. Row 0
    // is selected after the sort, so it is the first row the user sees.
    AddrColumns(m_pList, true);
    FillList();
    SelectListItem(m_pList, 0);
    m_pList->AttachSortHeader();
    m_pExport->hide();
}

CAddressBookDlg::~CAddressBookDlg()
{
    if (m_pProfile)
        SaveProfileWindowPlacement(*m_pProfile, "AddressBook");
}

int CAddressBookDlg::DoModal() { return exec() == QDialog::Accepted ? IDOK : IDCANCEL; }

void CAddressBookDlg::FillList()
{
    // Painting is held back while the rows are cleared, refilled and sorted, so the steps between
    // are not shown. It has to be switched on again at the end.
    m_pList->setUpdatesEnabled(false);
    std::vector<int> selected;
    // The selection is kept by position, not by entry. When row 2 of 5 is deleted, the row that
    // moves up to position 2 is selected; when the last row is deleted, that position is gone and
    // nothing is selected.
    const int keep = GetSelectedListItems(m_pList, selected) > 0 ? selected.front() : -1;
    m_pList->clear();
    for (int i = 0; i < m_pBook->GetCount(); ++i)
        AddrRow(m_pList, m_pList->topLevelItemCount(), m_pBook->GetAt(i), true);
    m_pList->SortItems();
    SelectListItem(m_pList, keep);
    m_pList->FitColumns();
    m_pList->setUpdatesEnabled(true);
}

// Edits the entry that has this address, or adds a new one when the address is null or unknown.
// Returns true only when the book was changed; the caller then refreshes the list.
bool CAddressBookDlg::EditAddress(const std::string* address)
{
    const CAddressEntry* found = address ? m_pBook->FindByEmail(*address) : nullptr;
    if (found) {
        // The search returns a const pointer, but the entry belongs to the dialog's own copy of
        // the book, so the sheet may edit it in place.
        if (RunEntrySheet(const_cast<CAddressEntry*>(found), this) != IDOK)
            return false;
    } else {
        // The new entry stays outside the book until the sheet is closed with OK. If Cancel is
        // pressed or Add refuses it as a duplicate, it is simply dropped.
        auto entry = std::make_unique<CAddressEntry>(m_pBook->GetNextSeqNo(), "", "", address ? *address : "", "", "",
                                                     CCarrierKey{}, "", 0, 0, -1, 1);
        if (RunEntrySheet(entry.get(), this) != IDOK)
            return false;
        if (m_pBook->Add(std::move(entry)) < 0)
            return false;
    }
    m_bChanged = true;
    return true;
}

void CAddressBookDlg::OnEdit()
{
    // The current row can be unselected, for example after a Ctrl+click, and then nothing is
    // edited. An empty list ends here as well.
    CAddressEntry* e = ListEntry(m_pList->currentItem() && m_pList->currentItem()->isSelected() ? m_pList->currentItem() : nullptr);
    if (!e || RunEntrySheet(e, this) != IDOK)
        return;
    m_bChanged = true;
    FillList();
}

void CAddressBookDlg::OnDelete()
{
    std::vector<int> selected;
    if (GetSelectedListItems(m_pList, selected) == 0)
        return;
    // This destroys the entry while its row still holds the pointer, so FillList has to follow
    // before anything reads the row again.
    m_pBook->Delete(ListEntry(m_pList->topLevelItem(selected.front())));
    m_bChanged = true;
    FillList();
}

void CAddressBookDlg::OnImportPhoneBook()
{
    CMyFileDialog dlg(true, {}, {}, kBookFileFlags, LoadStringId(IDS_PHONEBOOK_FILTER), this);
    if (dlg.DoModal() != IDOK)
        return;
    const std::string path = dlg.GetPathName();
    // Load with a path imports into the book and leaves the book's own file path alone. Its
    // failures are told with the book's last error, so no failure id is passed on success.
    if (m_pBook->Load(path.c_str(), this))
        RunImport(true, 0);
    else
        VxMessageBoxQt(QString::fromStdString(m_pBook->GetLastError()), MB_OK, this);
}

void CAddressBookDlg::OnImportVCard()
{
    if (VxMessageBox(IDS_ASK_VCARD, MB_YESNO | MB_ICONQUESTION, this) != IDYES)
        return;
    CMyFileDialog dlg(true, {}, {}, kBookFileFlags, LoadStringId(IDS_VCARD_FILTER), this);
    dlg.SetTitle(cp932::ToUtf8(LoadStringId(IDS_VCARD_TITLE)));
    if (dlg.DoModal() != IDOK)
        return;
    std::string reason;
    bool ok;
    {
        // The inner block ends the wait cursor before RunImport opens a message box.
        CWaitCursor wait;
        ok = m_pBook->ImportVCard(dlg.GetPathName(), &reason);
    }
    // The path and the reason are used only on failure. The report tells which cards were left
    // out, and it has to stay in the book until RunImport has shown it.
    RunImport(ok, IDS_NO_IMPORT_VCARD, dlg.GetPathName(), reason, &m_pBook->GetVCardReport());
}

void CAddressBookDlg::OnExportVCard()
{
    CMyFileDialog dlg(false, "vcf", {}, kBookFileFlags, kVCardExportFilter, this);
    dlg.SetTitle(kVCardExportTitle);
    if (dlg.DoModal() != IDOK)
        return;
    std::string reason;
    bool ok;
    {
        CWaitCursor wait;
        ok = m_pBook->ExportVCard(dlg.GetPathName(), &reason);
    }
    RunExport(ok, IDS_NO_EXPORT_VCARD, dlg.GetPathName(), reason);
}

void CAddressBookDlg::RunImport(bool ok, unsigned failure, const std::string& path, const std::string& reason,
                                const mailtools::VCardImportReport* report)
{
    // A failed import neither marks the book as changed nor refreshes the list.
    if (!ok) {
        ShowFailure(failure, path, reason, this);
        return;
    }
    m_bChanged = true;
    FillList();
    // One message: imported (or nothing added, and why), what was left out, and what was
    // changed to fit the code page.
    const vxtext::FoldNotice& notice = m_pBook->GetImportNotice();
    const QString told = report ? QString::fromStdString(report->Text()) : QString();
    if (report && report->NoneAdded()) {
        VxMessageBoxQt(QStringLiteral("No entry was added from the vCard file.") +
                           (told.isEmpty() ? QString() : QStringLiteral("\n\n") + told),
                       MB_OK | MB_ICONEXCLAMATION, this);
        return;
    }
    // With nothing further to tell, the plain success text is enough. Otherwise the report and the
    // notice follow it, each after an empty line.
    if (notice.Empty() && told.isEmpty()) {
        VxMessageBox(IDS_IMPORTED, MB_OK | MB_ICONINFORMATION, this);
        return;
    }
    QString text = AddrText(LoadStringId(IDS_IMPORTED));
    if (!told.isEmpty())
        text += QStringLiteral("\n\n") + told;
    if (!notice.Empty())
        text += QStringLiteral("\n\n") + notice.Text();
    VxMessageBoxQt(text, MB_OK | MB_ICONINFORMATION, this);
}

// An export does not change the book, so m_bChanged is left alone and closing the dialog asks no
// extra question.
void CAddressBookDlg::RunExport(bool ok, unsigned failure, const std::string& path, const std::string& reason)
{
    if (ok)
        VxMessageBox(IDS_EXPORTED, MB_OK | MB_ICONINFORMATION, this);
    else
        ShowFailure(failure, path, reason, this);
}

// Reached by Cancel, Escape and the close box. An unchanged book closes at once; otherwise Yes
// ends the dialog as if OK had been pressed, so DoModal returns IDOK, and No discards the changes.
void CAddressBookDlg::reject()
{
    if (!m_bChanged)
        return QDialog::reject();
    if (VxMessageBox(IDS_BOOK_CHANGED, MB_YESNO | MB_ICONQUESTION, this) == IDYES)
        QDialog::accept();
    else
        QDialog::reject();
}

// ---- recipient selection

CAddressSelectDlg::CAddressSelectDlg(const CAddressBook& book, const std::string& to, const std::string& cc,
                                     const std::string& bcc, CProfile* profile, QWidget* parent)
    : CResizeDlgBase(parent), m_book(book), m_pProfile(profile), m_strTo(to), m_strCc(cc), m_strBcc(bcc)
{
    setWindowTitle(QStringLiteral("Select Recipient"));
    const CDialogUnits du = CDialogUnits::For(this);
    du.Resize(this, 420, 200);
    auto* bookLabel = new QLabel(QStringLiteral("Address Book"), this);
    auto* toLabel = new QLabel(QStringLiteral("Recipient"), this);
    SetControlId(bookLabel, 2236);
    SetControlId(toLabel, 2235);
    m_pAddresses = new CSortListCtrl(profile, "DlgAddressSelectList", this);
    SetControlId(m_pAddresses, IDC_ADDRESSES);
    du.Place(bookLabel, 7, 7, 150, 8);
    du.Place(m_pAddresses, 7, 17, 200, 155);
    du.Place(toLabel, 262, 7, 150, 8);
    // The arrays run in parallel: index 0 is To, 1 is Cc and 2 is Bcc, here as well as in
    // m_pLists, AddSelected, RemoveSelected and accept.
    const int listIds[3] = {IDC_TO, IDC_CC, IDC_BCC};
    const int addIds[3] = {IDC_TO_BUTTON, IDC_CC_BUTTON, IDC_BCC_BUTTON};
    const int delIds[3] = {IDC_TO_DELETE, IDC_CC_DELETE, IDC_BCC_DELETE};
    const char* addTexts[3] = {"TO->", "CC->", "BCC->"};
    for (int i = 0; i < 3; ++i) {
        auto* list = new QTreeWidget(this);
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        SetControlId(list, listIds[i]);
        AddrColumns(list, false);
        m_pLists[i] = list;
        QPushButton* add = AddrButton(this, addIds[i], addTexts[i]);
        QPushButton* del = AddrButton(this, delIds[i], "<-Delete");
        // The three lists and their buttons share the same places, and only the To set is shown.
        // The hidden Cc and Bcc lists are still filled from their strings and written back by
        // accept.
        du.Place(list, 262, 17, 151, 155);
        du.Place(add, 212, 60 + 0, 45, 14);
        du.Place(del, 212, 78, 45, 14);
        AddCtrl(add, kLeftHalf | kRightHalf | kTopFollows);
        AddCtrl(del, kLeftHalf | kRightHalf | kTopFollows);
        if (i > 0) {
            for (QWidget* w : std::initializer_list<QWidget*>{list, add, del}) {
                w->hide();
                w->setEnabled(false);
            }
        }
        QObject::connect(add, &QPushButton::clicked, this, [this, i] { AddSelected(i); });
        QObject::connect(del, &QPushButton::clicked, this, [this, i] { RemoveSelected(i); });
        AddCtrl(list, kLeftHalf | kRightWhole | kBottomFollows);
    }
    QPushButton* ok = AddrButton(this, IDOK, "OK");
    QPushButton* cancel = AddrButton(this, IDCANCEL, "Cancel");
    du.Place(ok, 305, 179, 50, 14);
    du.Place(cancel, 363, 179, 50, 14);
    ok->setDefault(true);
    AddCtrl(ok, kLeftWhole | kRightWhole | kTopFollows | kBottomFollows);
    AddCtrl(cancel, kLeftWhole | kRightWhole | kTopFollows | kBottomFollows);
    AddCtrl(m_pAddresses, kRightHalf | kBottomFollows);
    AddCtrl(toLabel, kLeftHalf | kRightHalf);
    QObject::connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    QObject::connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    QObject::connect(m_pAddresses, &QTreeWidget::itemDoubleClicked, this, [this] { AddSelected(0); });

    if (m_pProfile)
        LoadProfileWindowPlacement(*m_pProfile, "AddressSelect");
    AddrColumns(m_pAddresses, true);
    // The book's rows have to be in place before they are sorted and the widths fitted. No row is
    // selected at the start, so the add button does nothing until the user picks one.
    for (int i = 0; i < m_book.GetCount(); ++i)
        AddrRow(m_pAddresses, m_pAddresses->topLevelItemCount(), m_book.GetAt(i), true);
    m_pAddresses->SortItems();
    SelectListItem(m_pAddresses, -1);
    m_pAddresses->FitColumns();
    FillRecipients(m_pLists[0], m_strTo);
    FillRecipients(m_pLists[1], m_strCc);
    FillRecipients(m_pLists[2], m_strBcc);
    m_pAddresses->AttachSortHeader();
}

CAddressSelectDlg::~CAddressSelectDlg()
{
    if (m_pProfile)
        SaveProfileWindowPlacement(*m_pProfile, "AddressSelect");
}

void CAddressSelectDlg::FillRecipients(QTreeWidget* list, const std::string& text)
{
    list->clear();
    const std::vector<std::string> parts = CVxEmailUtil::SplitEmailAddress(text);
    for (size_t k = 0; k < parts.size(); ++k) {
        const CAddressEntry* found = nullptr;
        // The whole book is searched by e-mail address first and by telephone number only
        // afterwards, so an e-mail match wins even when an earlier entry has the same text as its
        // number. Within one search the first entry wins.
        for (int i = 0; i < m_book.GetCount() && !found; ++i)
            if (m_book.GetAt(i)->GetEmail() == parts[k])
                found = m_book.GetAt(i);
        for (int i = 0; i < m_book.GetCount() && !found; ++i)
            if (m_book.GetAt(i)->GetTel() == parts[k])
                found = m_book.GetAt(i);
        // Parts without an entry get no row. If the first of three parts is unknown, the others
        // arrive with positions 1 and 2, and AddrRow lowers them to rows 0 and 1, so their order
        // is kept.
        if (found)
            AddrRow(list, int(k), found, false);
    }
    for (int c = 0; c < 3; ++c)
        list->resizeColumnToContents(c);
}

void CAddressSelectDlg::AddSelected(int which)
{
    QTreeWidget* target = m_pLists[which];
    std::vector<int> rows;
    GetSelectedListItems(m_pAddresses, rows);
    for (int row : rows) {
        const CAddressEntry* e = ListEntry(m_pAddresses->topLevelItem(row));
        bool present = false;
        // An entry whose e-mail address is already in the target list is not added again. The
        // target grows inside the outer loop, so rows of the same selection are compared with each
        // other too.
        for (int i = 0; i < target->topLevelItemCount() && !present; ++i)
            present = ListEntry(target->topLevelItem(i))->GetEmail() == e->GetEmail();
        if (!present)
            AddrRow(target, target->topLevelItemCount(), e, false);
    }
    for (int c = 0; c < 3; ++c)
        target->resizeColumnToContents(c);
}

void CAddressSelectDlg::RemoveSelected(int which)
{
    QTreeWidget* list = m_pLists[which];
    // Runs from the last row to the first, because taking a row out moves the later ones up and a
    // forward loop would skip some. The taken item belongs to the caller and has to be deleted;
    // the book's entry is not touched.
    for (int i = list->topLevelItemCount() - 1; i >= 0; --i)
        if (list->topLevelItem(i)->isSelected())
            delete list->takeTopLevelItem(i);
}

void CAddressSelectDlg::accept()
{
    // The strings are rebuilt from the rows only on OK; after Cancel they are still those given to
    // the constructor. Rows are joined with commas and no space, and an empty list gives an empty
    // string.
    std::string* texts[3] = {&m_strTo, &m_strCc, &m_strBcc};
    for (int k = 0; k < 3; ++k) {
        std::string& text = *texts[k];
        text.clear();
        for (int i = 0; i < m_pLists[k]->topLevelItemCount(); ++i) {
            if (!text.empty())
                text += ',';
            text += AddrBytes(m_pLists[k]->topLevelItem(i)->text(1));
        }
    }
    QDialog::accept();
}
