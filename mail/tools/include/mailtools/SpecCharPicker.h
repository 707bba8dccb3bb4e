#pragma once
// Pictograph pickers: the owner-drawn list of a set's pictographs (optionally animated),
// the modal Pictograph dialog and the modeless palette beside an owner window.
//
// Codes are two-byte Shift-JIS codes as integers, lead byte in bits 8-15.

#include "mailstore/DockableSideDlg.h"
#include "vxext/ResizeDlgBase.h"
#include "vxext/SpecChar.h"

#include <QtGui/QFont>
#include <QtGui/QImage>
#include <QtWidgets/QListWidget>

#include <functional>
#include <memory>
#include <vector>

class CProfile;
class CSpecCharEdit;
class CSpecCharMultiEdit;
class QMimeData;
class QRadioButton;

// The pictographs and frame images a list shows: a carrier's set, or a test's own.
class ISpecCharFrames {
public:
    virtual ~ISpecCharFrames() = default;
    virtual int GetSpecCharType() const = 0;
    virtual int NumSpecChars() const = 0;
    // 0 outside 0..NumSpecChars()-1.
    virtual unsigned IndexToShiftJis(int index) const = 0;
    // Number of frame images; frames of one pictograph.
    virtual int GetCurrentDibNum() const = 0;
    virtual int GetCurrentAnimationSize(int index) const = 0;
    // Null out of range.
    virtual const QImage* GetCurrentDib(int j) const = 0;
    virtual const QImage* GetDefaultDib() const = 0;
    virtual QRgb GetCurrentMaskColor() const = 0;
    virtual void SetAnimation(int step) = 0;
    // Draws pictograph index of frame into rect, leaving the mask colour out.
    virtual void DrawSpecialCharByIndex(QPainter& painter, const QRect& rect, int index, int frame) const = 0;
};

// The frames of a carrier's set.
std::unique_ptr<ISpecCharFrames> MakeSpecCharFrames(int nSpecCharType);

// The carrier name of a set (strings 10120, 10119, 10121, 10123); empty for other numbers.
std::string SpecCharCarrierName(int nSpecCharType);

class CSpecCharListBox : public QListWidget {
public:
    static constexpr int IDC = 2156;
    static constexpr int kMaxCounter = 719;

    // frames is not owned and outlives the list; entry is the size of one entry.
    CSpecCharListBox(ISpecCharFrames* frames, QSize entry, QWidget* parent = nullptr);

    // Frees the previous images and draws one image per frame (one when not animating);
    // resets the animation counter. Returns the number of frame images.
    int PrepareFrames(bool animate);
    // Counter + 1 (back to 0 past 719); the set follows; repaints at once.
    void NextAnimationStep();
    // One entry per pictograph (item data = index); selects the entry of code, else the first.
    void Fill(unsigned selectCode);

    int GetAnimationCounter() const { return m_nCounter; }
    int GetFrameTotal() const { return int(m_frames.size()); }
    bool IsAnimating() const { return m_bAnimate; }
    // Pictograph index of the selected entry; -1 when none.
    int GetSelectedIndex() const;
    // The prepared image of frame j (null out of range).
    const QImage* FrameImage(int j) const;
    // Draws entry index into rect as the list does.
    void DrawEntry(QPainter& painter, const QRect& rect, int index, bool selected, bool focused) const;
    // The drag data of the selected entry: CF_TEXT lead byte, trail byte; null when none.
    std::unique_ptr<QMimeData> CreateDragData() const;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    ISpecCharFrames* m_pFrames;
    QSize m_entry;
    std::vector<QImage> m_frames;   // one per frame: every pictograph on the window colour
    std::vector<int> m_frameCounts; // per pictograph
    int m_nCounter = 0;
    bool m_bAnimate = false;
};

class CSpecCharDlg : public CResizeDlgBase {
public:
    static constexpr int IDD = 546;
    static constexpr int IDC_APPLY_GROUP = 2200, IDC_SUBJECT = 2201, IDC_BODY = 2202;
    static constexpr int kTimerId = 100;
    static constexpr int kTimerMs = 500;

    CSpecCharDlg(int nSpecCharType, CProfile* profile, QWidget* parent = nullptr);
    // A dialog over frames of the caller's (tests).
    CSpecCharDlg(std::unique_ptr<ISpecCharFrames> frames, CProfile* profile, QWidget* parent = nullptr);
    ~CSpecCharDlg() override;

    unsigned GetChosenCode() const { return m_nCode; }
    // 0 subject, 1 text body.
    int GetTarget() const { return m_nTarget; }
    bool IsTimerStarted() const { return m_bTimer; }
    CSpecCharListBox* List() const { return m_pList; }
    // One tick of the animation timer.
    void OnTimer(int id);
    void accept() override;
    // The code last chosen with OK in this run of the program (0 at start).
    static unsigned LastChosenCode();
    static void ResetLastChosenCode();

private:
    void Init();

    std::unique_ptr<ISpecCharFrames> m_pFrames;
    CProfile* m_pProfile;
    CSpecCharListBox* m_pList = nullptr;
    QRadioButton* m_pSubject = nullptr;
    QRadioButton* m_pBody = nullptr;
    unsigned m_nCode = 0;
    int m_nTarget = 1;
    bool m_bAnimate = true;
    bool m_bTimer = false;
};

class CSpecCharPopup : public CDockableSideDlg {
public:
    static constexpr int IDD = 545;
    static constexpr int IDC_APPLY = 2154;
    static constexpr unsigned kInsertCommand = 32856;
    static constexpr unsigned kToggleCommand = 32864;

    // Created at once; shown only when the profile says always shown.
    CSpecCharPopup(int nSpecCharType, QWidget* owner, CProfile* profile);
    ~CSpecCharPopup() override;

    unsigned GetChosenCode() const { return m_nCode; }
    CSpecCharListBox* List() const { return m_pList; }
    // Takes the selected code and posts 32856 to the owner; beeps when none is selected.
    bool Apply();
    static unsigned LastChosenCode();
    static void ResetLastChosenCode();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    std::unique_ptr<ISpecCharFrames> m_pFrames;
    CSpecCharListBox* m_pList = nullptr;
    unsigned m_nCode = 0;
};

namespace mailtools {
// The warning sound (hand icon); tests count it.
void Beep();
// Replaces the sound (tests); null restores it. Returns the previous hook.
using BeepHook = void (*)();
BeepHook SetBeepHook(BeepHook hook);

// Runs a tool's modal dialog: exec(), or the runner a test installed, which returns
// QDialog::Accepted or Rejected. Returns the previous runner.
using DialogRunner = std::function<int(QDialog& dlg)>;
DialogRunner SetDialogRunner(DialogRunner runner);
int RunToolDialog(QDialog& dlg);

// A fixed-pitch font of base's size: the face "MS Gothic", which stands for the installed
// Japanese fixed-pitch font, so double-byte characters are two columns wide.
QFont CreateFixedPitchFont(const QFont& base);

// Command 32864 of the message window: nothing with the origin flag set; 15076 for set 0;
// else the Pictograph dialog, whose code goes into the body (target 1) or the subject.
void RunPictographCommand(int nSpecCharType, bool originFlag, CSpecCharEdit* subject, CSpecCharMultiEdit* body,
                          CProfile* profile);
} // namespace mailtools
