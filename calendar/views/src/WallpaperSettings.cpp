/*
 * Keeps the twelve month pictures with their style and density, and offers two dialogs: one to
 * edit them and one to choose which day marks to reset. The wallpaper dialog works on a preview
 * set of its own; each change updates that set and is applied to the calendar control at once.
 * Writing the set to the profile is a separate call that the dialog does not make. Months count
 * from 0 here and from 1 in the control, and ApplyTo converts between them.
 */
#include "calendarviews/WallpaperSettings.h"

#include "calendarviews/ScheduleColumnSet.h"
#include "calendarviews/VxxCalendar.h"
#include "core/Profile.h"
#include "ui/ControlId.h"
#include "ui/WaitCursor.h"
#include "vxext/MyFileDialog.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QImageReader>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace {

const char* const kWallpaperMonthLabels[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr int kThumbnailSize = 48;

// The first month is stored as "FileName0". Counting from 1 instead would shift saved pictures by
// a month.
std::string WallpaperFileKey(int month)
{
    return "FileName" + std::to_string(month);
}

} // namespace

// ---- set ----

void CWallpaperSet::Load()
{
    const CProfile profile(CScheduleColumnSet::kProfileName);
    for (int i = 0; i < 12; ++i)
        m_files[size_t(i)] = profile.GetProfileString(kSection, WallpaperFileKey(i));
    // A missing entry gives a centred picture at half strength. Stored numbers are taken as they
    // are; the control and the dialog limit the style when they use it.
    m_nStyle = profile.GetProfileInt(kSection, "Style", styleCenter);
    m_nDensity = profile.GetProfileInt(kSection, "Density", 50);
}

// Empty names are written too, so a cleared picture replaces the one stored before.
void CWallpaperSet::Store() const
{
    CProfile profile(CScheduleColumnSet::kProfileName);
    for (int i = 0; i < 12; ++i)
        profile.WriteProfileString(kSection, WallpaperFileKey(i), m_files[size_t(i)]);
    profile.WriteProfileInt(kSection, "Style", m_nStyle);
    profile.WriteProfileInt(kSection, "Density", m_nDensity);
}

void CWallpaperSet::CopyFrom(const CWallpaperSet& other)
{
    for (int i = 0; i < 12; ++i)
        SetFile(i, other.GetFile(i));
    m_nStyle = other.m_nStyle;
    m_nDensity = other.m_nDensity;
}

// Months outside 0 to 11 are ignored.
void CWallpaperSet::SetFile(int month, const std::string& path)
{
    if (month >= 0 && month < 12)
        m_files[size_t(month)] = path;
}

// Painting is held back during the fourteen setter calls, so the control repaints once at the end
// and never shows a half-changed state.
void CWallpaperSet::ApplyTo(CVxxCalendar& control) const
{
    CWaitCursor wait;
    control.SetRedraw(0);
    for (int i = 0; i < 12; ++i)
        control.SetMonthWallpaper(int16_t(i + 1), QFile::decodeName(m_files[size_t(i)].c_str()));
    control.SetWallpaperStyle(int16_t(m_nStyle));
    control.SetWallpaperDensity(m_nDensity);
    control.SetRedraw(1);
}

// Turns thumbnails on. Files set earlier had no button to show them, so all twelve are drawn here.
void CWallpaperPreviewSet::SetButtons(const std::array<QToolButton*, 12>& buttons)
{
    m_buttons = buttons;
    m_bThumbnails = true;
    for (int i = 0; i < 12; ++i)
        ShowThumbnail(i);
}

// The path is stored first because ShowThumbnail reads it back through GetFile.
void CWallpaperPreviewSet::SetFile(int month, const std::string& path)
{
    CWallpaperSet::SetFile(month, path);
    if (m_bThumbnails)
        ShowThumbnail(month);
}

void CWallpaperPreviewSet::ShowThumbnail(int month)
{
    QToolButton* button = month >= 0 && month < 12 ? m_buttons[size_t(month)] : nullptr;
    if (!button)
        return;
    const QString path = QFile::decodeName(GetFile(month).c_str());
    QImage thumb;
    if (!path.isEmpty()) {
        QImageReader reader(path);
        const QSize size = reader.size();
        // Scaling while reading avoids holding the full picture: 4000 by 3000 is read as 48 by 36.
        // If the format cannot tell its size beforehand, the picture is read unscaled.
        if (size.isValid())
            reader.setScaledSize(size.scaled(kThumbnailSize, kThumbnailSize, Qt::KeepAspectRatio));
        thumb = reader.read();
    }
    // An empty icon also removes the thumbnail of an earlier file when the new one is cleared or
    // cannot be read.
    button->setIcon(thumb.isNull() ? QIcon() : QIcon(QPixmap::fromImage(thumb)));
    // Only the last extension is cut off, so "trip.2.jpg" shows as "trip.2".
    button->setToolTip(path.isEmpty() ? QString() : QFileInfo(path).completeBaseName());
}

// ---- dialog ----

CWallpaperDlg::CWallpaperDlg(CVxxCalendar* control, const CWallpaperSet& set, int lcid, QWidget* parent)
    : QDialog(parent), m_pControl(control)
{
    setWindowTitle(QStringLiteral("Wallpaper Settings"));
    SetControlId(this, IDD);
    // The preview is a copy, so the caller's set stays unchanged while the dialog is open.
    m_preview.CopyFrom(set);
    auto* layout = new QVBoxLayout(this);
    auto* files = new QGroupBox(QStringLiteral("Wallpaper Image File"), this);
    auto* filesLayout = new QVBoxLayout(files);
    filesLayout->addWidget(
        new QLabel(QStringLiteral("Click on any month button below to select a wallpaper image for that month."), files));
    auto* grid = new QGridLayout;
    for (int i = 0; i < 12; ++i) {
        auto* button = new QToolButton(files);
        button->setText(QString::fromLatin1(kWallpaperMonthLabels[i]));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIconSize(QSize(kThumbnailSize, kThumbnailSize));
        button->setFixedSize(kThumbnailSize + 16, kThumbnailSize + 24);
        // The button must accept drops to get drag events at all; the dialog then handles them in
        // eventFilter.
        button->setAcceptDrops(true);
        button->installEventFilter(this);
        SetControlId(button, IDC_FIRST_MONTH + i);
        connect(button, &QToolButton::clicked, this, [this, i] { OnMonthButton(i); });
        // Two rows of six: i = 7, August, lands in row 1, column 1.
        grid->addWidget(button, i / 6, i % 6);
        m_buttons[size_t(i)] = button;
    }
    filesLayout->addLayout(grid);
    auto* clear = new QToolButton(files);
    clear->setText(QStringLiteral("Clear All"));
    SetControlId(clear, IDC_CLEAR_ALL);
    connect(clear, &QToolButton::clicked, this, [this] { OnClearAll(); });
    filesLayout->addWidget(clear, 0, Qt::AlignRight);
    layout->addWidget(files);

    auto* display = new QGroupBox(QStringLiteral("Picture Display"), this);
    auto* displayLayout = new QHBoxLayout(display);
    auto* group = new QButtonGroup(this);
    const char* styleNames[] = {"Center", "Tile", "Stretch"};
    const int styleIds[] = {IDC_CENTER, IDC_TILE, IDC_STRETCH};
    for (int s = 0; s < 3; ++s) {
        m_styles[size_t(s)] = new QRadioButton(QString::fromLatin1(styleNames[s]), display);
        SetControlId(m_styles[size_t(s)], styleIds[s]);
        // The button id is the style value itself, so the order of the names must match the styles
        // the control draws: 0 centre, 1 tile, 2 stretch.
        group->addButton(m_styles[size_t(s)], s);
        displayLayout->addWidget(m_styles[size_t(s)]);
    }
    // idClicked comes from user clicks only, so checking the initial style below does not save
    // anything.
    connect(group, &QButtonGroup::idClicked, this, [this] { SaveValues(); });
    layout->addWidget(display);

    auto* depth = new QGroupBox(QString::fromLatin1(lcid == 3081 ? "Wallpaper Colour Depth" : "Wallpaper Color Depth"), this);
    SetControlId(depth, IDC_DEPTH_GROUP);
    auto* depthLayout = new QHBoxLayout(depth);
    depthLayout->addWidget(new QLabel(QStringLiteral("Light - 0%"), depth));
    m_pDensity = new QSlider(Qt::Horizontal, depth);
    SetControlId(m_pDensity, IDC_DENSITY);
    m_pDensity->setRange(0, 100);
    m_pDensity->setTickInterval(10);
    m_pDensity->setTickPosition(QSlider::TicksBelow);
    depthLayout->addWidget(m_pDensity, 1);
    depthLayout->addWidget(new QLabel(QStringLiteral("Dark - 100%"), depth));
    layout->addWidget(depth);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    SetControlId(buttons->button(QDialogButtonBox::Ok), 1);
    SetControlId(buttons->button(QDialogButtonBox::Cancel), 2);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        SaveValues();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Values into the controls.
    m_preview.SetButtons(m_buttons);
    // Set before valueChanged is connected. Otherwise filling the slider would run SaveValues
    // while no style button is checked and repaint the calendar just for opening the dialog.
    m_pDensity->setValue(m_preview.GetDensity());
    // The style may come straight from the profile, and it is used as an array index next.
    const int style = std::clamp(m_preview.GetStyle(), 0, 2);
    m_styles[size_t(style)]->setChecked(true);
    connect(m_pDensity, &QSlider::valueChanged, this, [this] { SaveValues(); });
}

// Collects style and density from the controls and passes the whole preview set on. Without a
// control only the preview set changes. File names are not read here, so callers set them first.
void CWallpaperDlg::SaveValues()
{
    for (int s = 0; s < 3; ++s)
        if (m_styles[size_t(s)]->isChecked())
            m_preview.SetStyle(s);
    m_preview.SetDensity(m_pDensity->value());
    if (m_pControl)
        m_preview.ApplyTo(*m_pControl);
}

void CWallpaperDlg::OnMonthButton(int month)
{
    // Starts from the month's present picture, with its path cut to 260 bytes.
    CMyFileDialog dlg(true, {}, m_preview.GetFile(month).substr(0, 260),
                      CMyFileDialog::OFN_FILEMUSTEXIST | CMyFileDialog::OFN_HIDEREADONLY, kFilter, this);
    // Anything but a confirmed choice leaves the month's picture as it was.
    if (dlg.DoModal() != 1)
        return;
    m_preview.SetFile(month, dlg.GetPathName());
    SaveValues();
}

// One month holds one picture, so only the first dropped file counts. An empty list, as from a
// drop of web links, changes nothing.
void CWallpaperDlg::OnDropFiles(int month, const std::vector<std::string>& paths)
{
    if (paths.empty())
        return;
    m_preview.SetFile(month, paths.front());
    SaveValues();
}

void CWallpaperDlg::OnClearAll()
{
    for (int i = 0; i < 12; ++i)
        m_preview.SetFile(i, {});
    // One call after the loop, so the calendar is updated once and not twelve times. Style and
    // density stay as set.
    SaveValues();
}

// Sees the events of the month buttons before they do. The position of the button in the array is
// the month, so the array order must stay that of the months.
bool CWallpaperDlg::eventFilter(QObject* watched, QEvent* event)
{
    const auto it = std::find(m_buttons.begin(), m_buttons.end(), watched);
    if (it == m_buttons.end())
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::DragEnter) {
        auto* drag = static_cast<QDragEnterEvent*>(event);
        if (drag->mimeData()->hasUrls())
            drag->acceptProposedAction();
        // Returning true keeps the event from the button, also when the drag carries no URLs and
        // was not accepted.
        return true;
    }
    if (event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        std::vector<std::string> paths;
        // Links that are not local files are left out, since the set stores file paths.
        for (const QUrl& url : drop->mimeData()->urls())
            if (url.isLocalFile())
                paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
        OnDropFiles(int(it - m_buttons.begin()), paths);
        drop->acceptProposedAction();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// ---- reset holidays ----

CResetHolidayDlg::CResetHolidayDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Reset Holiday Setting"));
    SetControlId(this, IDD);
    auto* layout = new QVBoxLayout(this);
    m_pAll = new QRadioButton(QStringLiteral("Reset All to Standard Settings."), this);
    m_pSelected = new QRadioButton(QStringLiteral("Reset Selected to Standard Settings."), this);
    SetControlId(m_pAll, IDC_RESET_ALL);
    SetControlId(m_pSelected, IDC_RESET_SELECTED);
    layout->addWidget(m_pAll);
    layout->addWidget(m_pSelected);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    SetControlId(buttons->button(QDialogButtonBox::Ok), 1);
    SetControlId(buttons->button(QDialogButtonBox::Cancel), 2);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Brings back the last choice, or all for the first time. The radio buttons must exist by now.
    SetResetType(CProfile(CScheduleColumnSet::kProfileName).GetProfileInt(kSection, "ResetType", resetAll));
}

// The choice is remembered on Cancel as well as on OK. The radio buttons can still be read here,
// because Qt deletes child widgets only after this body has run.
CResetHolidayDlg::~CResetHolidayDlg()
{
    CProfile(CScheduleColumnSet::kProfileName).WriteProfileInt(kSection, "ResetType", GetResetType());
}

int CResetHolidayDlg::GetResetType() const
{
    return m_pSelected->isChecked() ? resetSelected : resetAll;
}

// An unknown stored value falls back to resetting all. Radio buttons with the same parent exclude
// each other, so checking one clears the other.
void CResetHolidayDlg::SetResetType(int type)
{
    (type == resetSelected ? m_pSelected : m_pAll)->setChecked(true);
}
