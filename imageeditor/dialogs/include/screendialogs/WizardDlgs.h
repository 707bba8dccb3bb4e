#pragma once
// The welcome wizard (541) that opens at start-up unless switched off, and the finish wizard
// (542) that ends the Easy Wizard. The choice lives in the profile, section "WelcomeWizard",
// value "NoMoreWizard" (0 shows the welcome wizard).

#include <QtWidgets/QDialog>

#include <string>

class QCheckBox;

namespace screenwizard {
inline constexpr const char* kSection = "WelcomeWizard";
inline constexpr const char* kValue = "NoMoreWizard";
}

// "NoMoreWizard" of profileName; a profile without the section gets 1 first (one profile
// serves every edition, and the installer makes the section).
int IsWizardDisabled(const std::string& profileName);
void SetWizardDisabled(const std::string& profileName, int value);

class CWelcomeWizardDlg : public QDialog {
public:
    enum : int { IDD = 541, IDC_NO_MORE = 2182, IDC_PICTURE = 2228, IDC_PICTURE2 = 2229 };
    CWelcomeWizardDlg(const std::string& profileName, QWidget* parent = nullptr);
    ~CWelcomeWizardDlg() override;
    QCheckBox* NoMoreBox() const { return m_pNoMore; }

private:
    std::string m_profileName;
    QCheckBox* m_pNoMore;
};

class CFinishWizardDlg : public QDialog {
public:
    enum : int { IDD = 542, IDC_MODIFY = 2, IDC_WRITE = 32777 };
    explicit CFinishWizardDlg(QWidget* parent = nullptr);

    // Enter does nothing; "Write to Phone" ends with 32777, "Modify This Image" and the close
    // button as a cancel.
    void accept() override {}
};
