#pragma once
// Dialogs of writing an image to the phone: the image area list (540) and the file name
// on the phone (537). Names in and out are CP932, as the phone holds them.

#include <QtWidgets/QDialog>

#include <string>
#include <vector>

class QComboBox;
class QListWidget;

class CPhoneImageAreaDlg : public QDialog {
public:
    enum : int { IDD = 540, IDC_LIST = 2137 };
    explicit CPhoneImageAreaDlg(const std::vector<std::string>& names, QWidget* parent = nullptr);
    // The chosen index after OK.
    int Selected() const { return m_nSelected; }
    QListWidget* List() const { return m_pList; }
    // OK needs a selection; without one the dialog stays open.
    void accept() override;

private:
    QListWidget* m_pList;
    int m_nSelected = -1;
};

class CPhoneFileNameDlg : public QDialog {
public:
    enum : int { IDD = 537, IDC_NAME = 2137 };
    // offered: the phone's file names; extension: the one the written file gets (".png" ...).
    CPhoneFileNameDlg(const std::vector<std::string>& offered, const std::string& extension,
                      QWidget* parent = nullptr);
    std::string Name() const { return m_strName; }
    QComboBox* Combo() const { return m_pCombo; }
    // OK needs a name CP932 can hold (else the message names the characters it cannot) whose
    // title, as typed and as it will be written (PhoneNamedFileName), differs (case-sensitive)
    // from every offered name's title; otherwise its message and the dialog stays open.
    void accept() override;

private:
    std::vector<std::string> m_offered;
    std::string m_extension;
    QComboBox* m_pCombo;
    std::string m_strName;
};
