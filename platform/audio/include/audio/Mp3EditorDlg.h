#pragma once
// The MP3 editor's window: length, start, end, title, Play and Stop, and Send.

#include "audio/Mp3Frames.h"

#include <QtWidgets/QDialog>

#include <memory>
#include <string>

struct WaveSound;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CMp3EditorDlg : public QDialog {
public:
    enum : int { IDC_START = 1001, IDC_END = 1002, IDC_TITLE = 1003, IDC_PLAY = 1004, IDC_STOP = 1005 };

    // fileName is UTF-8, title CP932; frames empty: the file could not be read and nothing can be sent.
    CMp3EditorDlg(QWidget* parent, const std::string& fileName, const CMp3Frames& frames, const std::string& title,
                  bool canSend);
    ~CMp3EditorDlg() override;

    double Start() const;
    double End() const;
    void SetSpan(double start, double end);
    // A title with characters CP932 cannot hold is refused, naming them; the window stays open.
    void accept() override;
    // CP932; empty when a character cannot be stored (OK refuses such a title).
    std::string Title() const;
    // What Play hands the mixer: the span decoded as it is played (frames must outlive it).
    static std::shared_ptr<WaveSound> PlayedSound(const CMp3Frames& frames, double start, double end);

private:
    void Play();
    void Stop();

    const CMp3Frames& m_frames;
    QDoubleSpinBox* m_start = nullptr;
    QDoubleSpinBox* m_end = nullptr;
    QLineEdit* m_title = nullptr;
    QLabel* m_length = nullptr;
};
