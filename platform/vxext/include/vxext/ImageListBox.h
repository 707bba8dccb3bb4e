#pragma once
// A list box of pictures with their names, laid out in columns and rows. Item size comes from
// the owner's measuring function (by default the picture's size plus a text line).

#include <QtGui/QPixmap>
#include <QtWidgets/QListWidget>

#include <functional>
#include <string>
#include <vector>

class QPalette;

class CImageListBox : public QListWidget {
public:
    // style: 1 draws the name below the picture. palette: not used (null).
    explicit CImageListBox(int style = 1, const QPalette* palette = nullptr, QWidget* parent = nullptr);

    int m_nDrawStyle;             // 1: picture above, name below
    unsigned m_crBack = 0xFFFFFF; // background behind unselected items (0x00BBGGRR)

    void DeleteAllPictures();
    // name is CP932.
    void AddPicture(const std::string& name, const QPixmap& picture);
    // Makes one item per picture, in the order added.
    void BuildItems();
    // Item size from the control's client size; applied at every resize.
    void SetMeasureItem(std::function<QSize(const QSize& client)> measure);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Measure();

    struct Picture {
        QString name;
        QPixmap pixmap;
    };
    std::vector<Picture> m_pictures;
    std::function<QSize(const QSize&)> m_measure;
};
