#pragma once
// Dialogs of the key-press code: the output type question (272), the code display with its
// read-aloud (505) and the code input (503).

#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLineEdit>
#include <QtGui/QPixmap>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QPushButton;
class QRadioButton;
class QSlider;

// Dialog 272 "Manual Input Selection Type": m_nType 0 (type 1, the default) or 1 (type 2),
// read after the dialog whatever the button.
class CManualInputTypeDlg : public QDialog {
public:
    static constexpr int IDD = 272;
    static constexpr int IDC_TYPE1 = 2430;
    static constexpr int IDC_TYPE2 = 2431;

    explicit CManualInputTypeDlg(QWidget* parent = nullptr);
    int DoModal();

    int m_nType = 0;

private:
    QRadioButton* m_pType1 = nullptr;
    QRadioButton* m_pType2 = nullptr;
};

// An edit that keeps only the characters of its set: others, and every double-byte
// character, are removed as they arrive, with one beep per change.
class CKeypadEdit : public QLineEdit {
public:
    explicit CKeypadEdit(QWidget* parent = nullptr);
    void SetAllowed(const std::string& allowed) { m_allowed = allowed; }

    // Replaces the beep (exclamation sound); null restores it.
    static void SetBeepHook(std::function<void()> hook);

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    void OnChanged(const QString& text);

    std::string m_allowed;
    bool m_bCleaning = false;
};

// Dialog 503 "Input Text": the typed key-press code in m_strText after IDOK.
class CInputTextDlg : public QDialog {
public:
    static constexpr int IDD = 503;
    static constexpr int IDC_EDIT = 2135;
    static constexpr const char* kKeys = "0123456789*#><\\/mrx";

    explicit CInputTextDlg(QWidget* parent = nullptr);
    int DoModal();
    CKeypadEdit* Edit() const { return m_pEdit; }

    std::string m_strText;

protected:
    void accept() override;

private:
    CKeypadEdit* m_pEdit = nullptr;
};

// The code text as a grid of key pictures, scrolled by rows.
class CInputCodeView : public QAbstractScrollArea {
public:
    static constexpr int kPictureSize = 25;
    static constexpr int kMargin = 10;
    static constexpr int kCell = kPictureSize + kMargin;

    explicit CInputCodeView(QWidget* parent = nullptr);

    void SetText(const std::string& text);
    // -1 clears; an index outside the visible rows scrolls to it (or to the end).
    void SetHighlight(int index);
    int Highlight() const { return m_nHighlight; }

    int Columns() const;
    int VisibleRows() const;
    int Rows() const;
    int FirstRow() const;
    // Picture index of a key character.
    static int PictureOf(char key);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void UpdateScrollRange();
    QRect CellRect(int index) const;

    std::string m_text;
    std::vector<QPixmap> m_normal;       // picture list 249
    std::vector<QPixmap> m_highlighted;  // picture list 248
    int m_nHighlight = -1;
};

// Drives the read-aloud: Start(ms, tick) repeats tick every ms until Stop.
class IReadAloudTimer {
public:
    virtual ~IReadAloudTimer() = default;
    virtual void Start(int ms, std::function<void()> tick) = 0;
    virtual void Stop() = 0;
};

// Dialog 505 "Display Manual Input Code".
class CInputCodeDlg : public QDialog {
public:
    static constexpr int IDD = 505;
    static constexpr int IDC_SPEED = 2351;
    static constexpr int IDC_READ = 2352;
    static constexpr int IDC_VIEW = 2353;

    explicit CInputCodeDlg(const std::string& text, QWidget* parent = nullptr);
    ~CInputCodeDlg() override;
    int DoModal();

    // Replaces the timer (tests); the dialog owns it.
    void SetTimer(std::unique_ptr<IReadAloudTimer> timer);
    // Plays a key's WAVE file asynchronously; null restores the audio library's mixer.
    static void SetKeySoundPlayer(std::function<void(const std::string& path)> player);
    // The file played for a key: <program folder>/Ringtone/sounds/<name>.wav.
    static std::string KeySoundPath(char key);

    CInputCodeView* View() const { return m_pView; }
    const std::string& Text() const { return m_strText; }
    bool IsReading() const { return m_bReading; }

protected:
    void done(int result) override;

private:
    void OnRead();
    void OnTick();
    void StopReading();

    std::string m_strText;
    CInputCodeView* m_pView = nullptr;
    QPushButton* m_pRead = nullptr;
    QSlider* m_pSpeed = nullptr;
    std::unique_ptr<IReadAloudTimer> m_pTimer;
    bool m_bReading = false;
    int m_nNext = 0;
};
