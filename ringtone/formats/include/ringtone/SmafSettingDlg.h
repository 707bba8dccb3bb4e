#pragma once
// Dialogs 514 "Set SMAF" and 509 "Set SMAF Operator": the copy status of a SMAF file and the
// song tracks 1..16 whose FM voices get four operators. The caller sets the public values
// before DoModal and reads them after IDOK; Cancel leaves them as they were.

#include <QtWidgets/QDialog>

#include <array>
#include <cstdint>

class QCheckBox;
class QComboBox;

enum : unsigned {
    IDS_SMAF_NO_SAVE_NO_TRANSFER = 12712,
    IDS_SMAF_SAVE_NO_TRANSFER = 12713,
    IDS_SMAF_SAVE_TRANSFER = 12714,
};

class CSmafOperatorDlg : public QDialog {
public:
    static constexpr int IDD = 509;
    static constexpr int IDC_TRACK1 = 2376;  // the box of track n (1..16) is IDC_TRACK1 + n - 1
    static constexpr int kTracks = 16;

    // pFlags: kTracks bytes, nonzero = four operators; null = none ticked.
    explicit CSmafOperatorDlg(const std::uint8_t* pFlags, QWidget* parent = nullptr);

    // IDOK or IDCANCEL.
    int DoModal();

    // One per track: 1 when its box is ticked (read back on OK), else 0.
    std::array<std::int32_t, kTracks> m_bFourOp{};

protected:
    void accept() override;

private:
    void OnInitDialog();

    std::array<QCheckBox*, kTracks> m_pBoxes{};
};

class CSmafSettingDlg : public QDialog {
public:
    static constexpr int IDD = 514;
    static constexpr int IDC_OTHER_SETTINGS = 2400;
    static constexpr int IDC_COPY_STATUS = 2401;
    static constexpr int kTracks = CSmafOperatorDlg::kTracks;

    explicit CSmafSettingDlg(QWidget* parent = nullptr);

    // IDOK or IDCANCEL.
    int DoModal();

    // The combo entry of a copy status (3 -> 0, 1 -> 1, 0 -> 2); -1 for any other value.
    static int EntryOfCopyStatus(std::uint32_t status);
    // The copy status of a combo entry; false for an entry outside 0..2.
    static bool CopyStatusOfEntry(int entry, std::uint32_t& status);

    // Four-operator flags of song tracks 1..16 (bytes, 1 = four operators).
    std::array<std::uint8_t, kTracks> m_abFourOp{1};
    // 3 "Unable to save, Unable to transfer", 1 "Able to save, Unable to transfer",
    // 0 "Able to save, Able to transfer".
    std::uint32_t m_dwCopyStatus = 0;

    // "Other Settings": the operator dialog with the current flags; on its OK, its flags.
    void OnOtherSettings();

protected:
    void accept() override;

private:
    void OnInitDialog();

    QComboBox* m_pCombo = nullptr;
};
