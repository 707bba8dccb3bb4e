#pragma once
// The period dialogs: a start date and one of 16 spans give a start and an end date. The
// span is kept in the program's profile (<section> / "DateSpan") when the dialog goes,
// whether it ended with OK or Cancel. Users of the range read the start from 00:00:00 and
// the end up to 23:59:59, so "1 Day" covers two calendar days.

#include <QtCore/QDate>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class CScheduleCapability;
class QComboBox;
class QDateEdit;
class QDialog;
class QWidget;

class CDlgOutlookImpExpBase {
public:
    static constexpr int kSpanCount = 16;
    static constexpr const char* kProfileName = "VxSchedule";

    // The text of span index (0-15); empty outside.
    static std::string SpanText(int index);
    // The end date (YYYYMMDD) for start and span index: the span's days, then for each of its
    // months the days of the month the end lies in, then one day more when it has months.
    // nullopt for an invalid start or index.
    static std::optional<int32_t> ComputeRangeEnd(int32_t start, int spanIndex);

    virtual ~CDlgOutlookImpExpBase();
    CDlgOutlookImpExpBase(const CDlgOutlookImpExpBase&) = delete;
    CDlgOutlookImpExpBase& operator=(const CDlgOutlookImpExpBase&) = delete;

    int DoModal();
    QDialog* GetDialog() const { return m_pDialog.get(); }
    // Before DoModal; an invalid date means today.
    void SetPresetStartDate(const QDate& date) { m_presetStart = date; }

    int GetSpanIndex() const { return m_nSpanIndex; }
    // Valid after OK: YYYYMMDD.
    int32_t RangeStart() const { return m_nRangeStart; }
    int32_t RangeEnd() const { return m_nRangeEnd; }

    // Fills the picker (preset date or today) and the span box (stored span).
    void OnInitDialog();
    // OK: saves the values and ends the dialog with OK.
    void OnOK();

protected:
    // idd: the dialog's template id; caption its title; pickerId and spanId the controls'.
    CDlgOutlookImpExpBase(int idd, const char* caption, std::string section, int pickerId, int spanId,
                          const CScheduleCapability* pCapability, QWidget* parent);
    // The picker and span box, placed by the derived dialog's layout.
    QDateEdit* Picker() const { return m_pPicker; }
    QComboBox* SpanBox() const { return m_pSpanBox; }
    const CScheduleCapability* Capability() const { return m_pCapability; }
    bool SaveValues();

private:
    std::unique_ptr<QDialog> m_pDialog;
    std::string m_strSection;
    const CScheduleCapability* m_pCapability;
    QDateEdit* m_pPicker = nullptr;
    QComboBox* m_pSpanBox = nullptr;
    QDate m_presetStart;
    int m_nSpanIndex = 0;
    int32_t m_nRangeStart = 0;
    int32_t m_nRangeEnd = 0;
};

// "Write Schedule Data to Mobile Phone" (221): the period of the items to write.
class CConfirmCommPutDlg : public CDlgOutlookImpExpBase {
public:
    static constexpr int IDD = 221;
    static constexpr int IDC_PICKER = 1038;
    static constexpr int IDC_SPAN = 1039;
    static constexpr const char* kSection = "ConfirmCommPut";

    explicit CConfirmCommPutDlg(const CScheduleCapability* pCapability, QWidget* parent = nullptr);
};
