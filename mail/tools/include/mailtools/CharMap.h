#pragma once
// The character map: a 10 x 20 grid of cells on which the user draws lines of line
// symbols, erases cells and drops letters; the Create Map dialog around it with the user's
// letters and symbols. Texts are CP932.

#include "mailtools/CharGrid.h"
#include "vxext/ResizeDlgBase.h"

#include <QtWidgets/QDialog>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QWidget>

#include <memory>
#include <optional>
#include <string>

class CProfile;
class CSpecCharMultiEdit;
class QLineEdit;
class QMimeData;
class QPushButton;

class CCharMapCtrl;

// Drops of CF_TEXT onto the map.
class CCharMapDropTarget {
public:
    explicit CCharMapDropTarget(CCharMapCtrl& map) : m_map(map) {}
    // None without CF_TEXT or with a text over 10 bytes; move with Shift alone, else copy.
    static Qt::DropAction Effect(const QMimeData& data, Qt::KeyboardModifiers keys);
    // Entering or moving over pos: the cursor cell follows; none when pos is on no cell.
    Qt::DropAction OnDragOver(const QMimeData& data, QPoint pos, Qt::KeyboardModifiers keys);
    // Inserts the text at the cell under pos; false when refused or pos is on no cell.
    bool OnDrop(const QMimeData& data, QPoint pos);

private:
    CCharMapCtrl& m_map;
};

class CCharMapCtrl : public QWidget {
public:
    static constexpr int kColumns = 10;
    static constexpr int kRows = 20;
    static constexpr int kMaxDropBytes = 10;
    enum DrawMode : int { SingleLine = 0, DoubleLine = 1, Eraser = 2 };

    // Reads the draw mode (CharMapCtrl/DrawMode); profile may be null.
    explicit CCharMapCtrl(CProfile* profile, QWidget* parent = nullptr);
    // Writes the draw mode back.
    ~CCharMapCtrl() override;

    // Takes frame's place (parent, geometry), hides the frame, makes the font and measures
    // the cells.
    void CreateInPlaceOf(QWidget* frame);
    // The map as text.
    std::string GetText() const { return m_map.GetText(); }
    // Writes the text's cells from the cursor cell rightwards; false without a cursor cell.
    bool InsertText(const std::string& text);
    // True when the point lies on a cell; the cursor cell becomes the (clamped) cell.
    bool SetCursorCellAt(QPoint pos);
    static bool CanAcceptText(const std::string& text) { return text.size() <= size_t(kMaxDropBytes); }
    // Column and row under pos, each clamped to -1 .. count.
    QPoint HitTest(QPoint pos) const;
    // Clears the preview, then draws (line modes) into it or erases (Eraser) in the map.
    void TrackLine(QPoint start, QPoint current);

    int m_nDrawMode = SingleLine;

    const CCharGrid& MapGrid() const { return m_map; }
    CCharGrid& MapGrid() { return m_map; }
    const CCharGrid* PreviewGrid() const { return m_pPreview.get(); }
    QPoint CursorCell() const { return m_cursor; }
    bool IsDragging() const { return m_bDragging; }
    QSize CellSize() const { return m_cell; }
    QPoint Offset() const { return m_offset; }
    // Centre of a cell in client coordinates.
    QPoint CellCentre(int column, int row) const;
    CCharMapDropTarget* GetDropTarget() const { return m_pDropTarget.get(); }
    // Ends a drag without copying (cancel mode).
    void CancelDrag();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    bool OnGrid(QPoint cell) const { return cell.x() >= 0 && cell.y() >= 0 && cell.x() < kColumns && cell.y() < kRows; }
    void EndDrag();
    void DrawCells(QPainter& painter) const;

    CProfile* m_pProfile;
    CCharGrid m_map{kColumns, kRows};
    std::unique_ptr<CCharGrid> m_pPreview;
    QSize m_cell{24, 16};
    QPoint m_offset;
    bool m_bDragging = false;
    QPoint m_start;
    QPoint m_cursor{-1, -1};
    std::unique_ptr<CCharMapDropTarget> m_pDropTarget;
};

// The user's letters and symbols, most recent first, kept in profile section CharMapList.
class CUserCharListBox : public QListWidget {
public:
    static constexpr int IDC = 2014;
    static constexpr int kMaxEntries = 10;

    explicit CUserCharListBox(CProfile* profile, QWidget* parent = nullptr);
    // Writes the list back to the profile.
    ~CUserCharListBox() override;

    // Reads NumUserChars and UserChar001.. up to the first empty or missing value.
    void Load();
    // Runs the Add Letter/Symbol dialog; a text equal to an entry moves it to the top;
    // the list keeps 10. False when cancelled.
    bool AddEntry();
    // Adds text as AddEntry does after its dialog.
    void AddText(const std::string& text);
    std::string GetSelectedText() const;
    std::string GetEntryText(int index) const;
    // Entry size for the list's fixed-pitch font.
    QSize MeasureItem() const;
    // The drag data of the selected entry: its text as CF_TEXT; null when none.
    std::unique_ptr<QMimeData> CreateDragData() const;
    void Save();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    CProfile* m_pProfile;
    bool m_bSaved = false;
};

class CAddCharDlg : public QDialog {
public:
    static constexpr int IDD = 504;
    static constexpr int IDC_TEXT = 2019;

    explicit CAddCharDlg(QWidget* parent = nullptr);
    QLineEdit* Edit() const { return m_pEdit; }
    // The CP932 text OK took (as shown before).
    std::string GetText() const;
    // Refuses a text CP932 cannot hold, naming the characters.
    void accept() override;

private:
    QLineEdit* m_pEdit = nullptr;
    std::optional<std::string> m_taken;
};

class CCreateMapDlg : public CResizeDlgBase {
public:
    static constexpr int IDD = 503;
    static constexpr int IDC_FRAME = 2017, IDC_SINGLE = 2018, IDC_DOUBLE = 2015, IDC_ERASER = 2016, IDC_ADD = 2194;

    explicit CCreateMapDlg(CProfile* profile, QWidget* parent = nullptr);
    ~CCreateMapDlg() override;

    CCharMapCtrl* Map() const { return m_pMap; }
    CUserCharListBox* List() const { return m_pList; }
    void SetDrawMode(int mode);
    // Double-click on the list: the selected text goes to the map's cursor cell.
    void OnDblclkList();

private:
    CCharMapCtrl* m_pMap = nullptr;
    CUserCharListBox* m_pList = nullptr;
    QPushButton* m_pModes[3] = {};
};

namespace mailtools {
// Command 32792: runs Create Map and on OK inserts the map at the body's caret.
void RunCreateMapCommand(CSpecCharMultiEdit* body, CProfile* profile);
} // namespace mailtools
