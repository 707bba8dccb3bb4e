#pragma once
// Shows one picture scaled to fit inside a margin, keeping its proportions; without a
// picture it shows its text centred.

#include <QtGui/QImage>
#include <QtWidgets/QFrame>

#include <string>

class CPhotoViewCtrl : public QFrame {
public:
    // Margins in pixels on each side.
    explicit CPhotoViewCtrl(QWidget* parent = nullptr, int marginX = 2, int marginY = 2);

    // Shows the picture the bytes hold (any format QImage decodes). Empty data clears and
    // returns true; bytes Qt cannot decode clear, call OnDecodeFailed and return false.
    bool SetImage(const QByteArray& data);
    // Same for a file (local file-name bytes); a missing file calls OnLoadFailed.
    bool SetImageFile(const std::string& path);
    void ClearImage();

    const QImage& GetImage() const { return m_image; }
    bool HasImage() const { return !m_image.isNull(); }
    void SetText(const QString& text);
    const QString& GetText() const { return m_text; }

    // Where the picture is drawn in a control of size.
    QRect ImageRect(QSize size) const;

protected:
    // Failure hooks; the defaults do nothing.
    virtual void OnLoadFailed() {}
    virtual void OnDecodeFailed() {}

    void paintEvent(QPaintEvent* e) override;

private:
    QImage m_image;
    QString m_text;
    int m_marginX;
    int m_marginY;
};
