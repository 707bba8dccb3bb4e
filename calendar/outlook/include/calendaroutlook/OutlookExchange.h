#pragma once
// The Outlook import and export dialogs (217, 220), the conversions between store records and
// schedule items, and the program's exchange that runs them.

#include "calendaroutlook/OutlookSchedules.h"

#include "calendar/ScheduleItem.h"
#include "calendar/ScheduleList.h"
#include "calendarphone/DateRangeDlg.h"
#include "calendarphone/SchedulePhoneExchange.h"

#include <functional>
#include <memory>

class QCheckBox;

// A new item from a record: begin, end, texts, all-day, the reminder as the alarm (begin minus
// the reminder minutes), the alarm time kind given.
std::unique_ptr<CScheduleItem> ConvertOutlookAppointment(const COutlookAppointment& record, int32_t alarmTimeFmt);
// A record from an item: title, contents, location, all-day, begin, end; an alarm gives the
// reminder (begin minus alarm, in minutes).
COutlookAppointment ConvertScheduleItem(const CScheduleItem& item);

OlDateTime OlDateOfValue(int32_t yyyymmdd);

// Makes the exchange's dialogs; tests give their own.
using OutlookUiFactory = std::function<std::unique_ptr<IOutlookExchangeUi>(QWidget* parent)>;

class CImportOutlookDlg : public CDlgOutlookImpExpBase {
public:
    static constexpr int IDD = 217;
    static constexpr int IDC_PICKER = 1020;
    static constexpr int IDC_SPAN = 1023;
    static constexpr int IDC_APPOINTMENT = 1022;
    static constexpr int IDC_MEETING = 1021;
    static constexpr const char* kSection = "ImportOutlook";

    CImportOutlookDlg(const CScheduleCapability* pCapability, QWidget* parent = nullptr,
                      OutlookUiFactory ui = MakeOutlookExchangeUi);
    ~CImportOutlookDlg() override;

    // Saves the values (15003 when no kind is ticked: the dialog stays), runs the import and
    // converts its records; 15002 and Cancel when it fails.
    void OnImportOK();
    CScheduleList& Items() { return m_items; }
    // The import's notice of folded characters and of what the items could not hold (UTF-8);
    // empty when nothing was changed.
    const std::string& FoldNotice() const { return m_foldNotice; }
    QCheckBox* AppointmentBox() const { return m_pAppointment; }
    QCheckBox* MeetingBox() const { return m_pMeeting; }

private:
    QCheckBox* m_pAppointment;
    QCheckBox* m_pMeeting;
    OutlookUiFactory m_uiFactory;
    CScheduleList m_items;
    std::string m_foldNotice;
};

class CExportOutlookDlg : public CDlgOutlookImpExpBase {
public:
    static constexpr int IDD = 220;
    static constexpr int IDC_PICKER = 1038;
    static constexpr int IDC_SPAN = 1039;
    static constexpr const char* kSection = "ExportOutlook";

    explicit CExportOutlookDlg(const CScheduleCapability* pCapability, QWidget* parent = nullptr);
};

// The program's exchange: the phone roads of CSchedulePhoneExchange plus the Outlook ones.
class COutlookScheduleExchange : public CSchedulePhoneExchange {
public:
    // dialogs run a date-range dialog (import or export) and return its DoModal result; tests
    // press OK or Cancel on it without showing it.
    using DialogRunner = std::function<int(CDlgOutlookImpExpBase& dlg)>;

    COutlookScheduleExchange(PhoneGetter phone, RangePrompt range, QWidget* parent);

    bool ImportOutlook(CScheduleList& result) override;
    std::string ImportNotice() const override { return m_importNotice; }
    // Dialog 220; the items that begin in the range become records; 15017 when none.
    void ExportOutlook(CScheduleList& list) override;

    // The window the dialogs and messages belong to.
    void SetParent(QWidget* parent) { m_pParent = parent; }
    void SetUiFactory(OutlookUiFactory ui) { m_uiFactory = std::move(ui); }
    void SetDialogRunner(DialogRunner run) { m_runDialog = std::move(run); }

private:
    const CScheduleCapability* Capability() const;

    PhoneGetter m_phoneGetter;
    QWidget* m_pParent;
    OutlookUiFactory m_uiFactory;
    DialogRunner m_runDialog;
    std::string m_importNotice;
};
