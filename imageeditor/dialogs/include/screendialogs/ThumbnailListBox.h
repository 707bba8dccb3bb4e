#pragma once
// The picture files of one data sub-folder as a grid of thumbnails, each paired with the mask
// file of the same name in a second sub-folder. A picture's kept pixels are the black pixels of
// its mask, or, without a mask, every pixel that is not magenta.

#include "imaging/Lead.h"
#include "imaging/Region.h"

#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtWidgets/QListWidget>

#include <string>
#include <vector>

// Full paths (UTF-8) of a picture file and its mask file (empty when there is none).
struct CImageMaskPair {
    std::string picture;
    std::string mask;
    bool operator==(const CImageMaskPair&) const = default;
};

// A loaded picture and the region of its kept pixels (same size as the bitmap).
struct CMaskedPicture {
    CLeadBitmap bitmap;
    CLeadRegion kept;
};

class CThumbnailListBox : public QListWidget {
public:
    // showTitles: the file title is drawn under each thumbnail.
    explicit CThumbnailListBox(bool showTitles, QWidget* parent = nullptr);

    // Lists the files (not folders) of folder/pictureSub with their masks in folder/maskSub,
    // sorted by path in the default locale's collation, and selects the first. False when no
    // picture was found.
    bool FillFromFolder(const std::string& folder, const std::string& pictureSub, const std::string& maskSub);
    // Loads item index into dest (null: only tries); false when a file cannot be loaded or
    // there is no such item, dest unchanged then.
    bool LoadItem(int index, CMaskedPicture* dest) const;
    // Loads one pair; false when the picture or an existing mask cannot be loaded.
    static bool LoadPair(const CImageMaskPair& pair, CMaskedPicture& out);
    // Sorts by picture path as the default locale compares texts.
    static void SortPairs(std::vector<CImageMaskPair>& pairs);
    // The picture fitted and centred in size (inset by 6 pixels), its transparent pixels in
    // background; null image for a picture without pixels.
    static QImage RenderThumbnail(const CMaskedPicture& pic, QSize size, QColor background);

    const std::vector<CImageMaskPair>& Pairs() const { return m_pairs; }
    bool ShowTitles() const { return m_bShowTitles; }
    // Every item's size in pixels (the owner's measure).
    void SetItemSize(QSize size);
    QSize ItemSize() const { return m_itemSize; }

private:
    std::vector<CImageMaskPair> m_pairs;
    bool m_bShowTitles;
    QSize m_itemSize{80, 80};
};

// The region stretched to width x height, nearest pixel (a mask of another size, a stretched frame).
CLeadRegion ScaleRegion(const CLeadRegion& rgn, int width, int height);
