/*
 * Lets the user choose a font and enter a text with a 3D effect, a rotation and a wrap setting.
 * The constructor builds the widgets and loads them from the given font, but the text, wrap,
 * rotation and effect members reach their widgets only at the first show, so values set before
 * that take effect. Changing the effect runs OnEffectState and then OnWrapState, which enable or
 * lock the controls that depend on each other. accept converts text and face to CP932 and stores
 * them, and GetLogFont joins the stored face with the current state of the widgets.
 */
#include "screendialogs/CustomFontDlg.h"

#include "imageeditor/TextLayout.h"

#include "core/CodePage.h"
#include "ui/ControlId.h"
#include "ui/Cp932Text.h"

#include <QtGui/QFontDatabase>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

#include <cstdlib>

namespace customfontdlg {

constexpr unsigned kEnableTemplate = 0x10;  // CF_ENABLETEMPLATE
// The sizes a scalable face offers, in points.
constexpr int kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
// Style combo: regular, italic, bold, bold italic.
constexpr const char* kStyles[] = {"Regular", "Italic", "Bold", "Bold Italic"};

QString FromCp932(const std::string& s) { return QString::fromStdString(cp932::ToUtf8(s)); }

// CR LF in the model, LF in the edit.
QString TextForEdit(const std::string& cp932)
{
    QString t = FromCp932(cp932);
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t;
}

// LF in the edit, CR LF in the model.
QString TextFromEdit(const QString& edit)
{
    QString t = edit;
    // Folding CR LF to LF first keeps a pair that is already there from turning into CR CR LF in
    // the second replace.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return t;
}

} // namespace customfontdlg

// A logPixelsY of 0 falls back to 96, so the conversions between points and pixels never work with
// a zero resolution.
CCustomFontDlg::CCustomFontDlg(const VxLogFont& font, unsigned flags, int logPixelsY, QWidget* parent)
    : QDialog(parent), m_nFlags(flags | customfontdlg::kEnableTemplate), m_nLogPixelsY(logPixelsY ? logPixelsY : 96),
      m_font(font)
{
    using namespace customfontdlg;
    setWindowTitle(QStringLiteral("Text Tool"));
    SetControlId(this, IDD);

    m_pFace = new QComboBox(this);
    SetControlId(m_pFace, IDC_FACE);
    // Scalable faces only: Qt has no vertical ("@") variants to leave out.
    for (const QString& family : QFontDatabase::families())
        if (QFontDatabase::isScalable(family) && !QFontDatabase::isPrivateFamily(family))
            m_pFace->addItem(family);
    m_pStyle = new QComboBox(this);
    SetControlId(m_pStyle, IDC_STYLE);
    for (const char* s : kStyles)
        m_pStyle->addItem(QString::fromLatin1(s));
    m_pSize = new QComboBox(this);
    SetControlId(m_pSize, IDC_SIZE);
    // The size also goes in as item data, so it is read back as a number and not parsed from the
    // label.
    for (int s : kSizes)
        m_pSize->addItem(QString::number(s), s);

    m_pStrike = new QCheckBox(QStringLiteral("&Double Strikethrough"), this);
    SetControlId(m_pStrike, IDC_STRIKEOUT);
    m_pUnderline = new QCheckBox(QStringLiteral("&Underline"), this);
    SetControlId(m_pUnderline, IDC_UNDERLINE);
    // The standard colour and script combos stay hidden; the colour passes through.
    m_pColor = new QComboBox(this);
    SetControlId(m_pColor, IDC_COLOR);
    m_pColor->hide();
    m_pScript = new QComboBox(this);
    SetControlId(m_pScript, IDC_SCRIPT);
    m_pScript->hide();

    m_pSample = new QLabel(QStringLiteral("AaBbYyZz"), this);
    SetControlId(m_pSample, IDC_SAMPLE);
    m_pSample->setAlignment(Qt::AlignCenter);
    m_pSample->setMinimumSize(180, 60);

    m_pEffect = new QComboBox(this);
    SetControlId(m_pEffect, IDC_EFFECT);
    // The index in this list is the effect value kept in m_nEffect, and OnEffectState treats index
    // 0 as the plain case. Reordering the list changes the meaning of stored values.
    for (const char* e : kEffects)
        m_pEffect->addItem(QString::fromLatin1(e));
    m_pText = new QPlainTextEdit(this);
    SetControlId(m_pText, IDC_TEXT);
    m_pWrap = new QCheckBox(QStringLiteral("Wrap Text"), this);
    SetControlId(m_pWrap, IDC_WRAP);
    m_pRotation = new QSpinBox(this);
    SetControlId(m_pRotation, IDC_ROTATION);
    m_pRotation->setRange(0, 360);

    auto* grid = new QGridLayout;
    // A label takes no focus itself; its buddy is the widget that the Alt mnemonic in the label's
    // text jumps to.
    const struct {
        const char* text;
        QWidget* buddy;
    } labels[] = {{"&Font:", m_pFace}, {"Font st&yle:", m_pStyle}, {"&Size:", m_pSize}};
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(QString::fromLatin1(labels[i].text), this);
        label->setBuddy(labels[i].buddy);
        grid->addWidget(label, 0, i);
    }
    grid->addWidget(m_pFace, 1, 0);
    grid->addWidget(m_pStyle, 1, 1);
    grid->addWidget(m_pSize, 1, 2);
    auto* effects = new QGroupBox(QStringLiteral("Effects"), this);
    auto* effectsLayout = new QVBoxLayout(effects);
    effectsLayout->addWidget(m_pStrike);
    effectsLayout->addWidget(m_pUnderline);
    auto* sample = new QGroupBox(QStringLiteral("Sample"), this);
    (new QVBoxLayout(sample))->addWidget(m_pSample);
    grid->addWidget(effects, 2, 0);
    grid->addWidget(sample, 2, 1, 1, 2);

    auto* options = new QHBoxLayout;
    options->addWidget(new QLabel(QStringLiteral("3D Effect :"), this));
    options->addWidget(m_pEffect);
    options->addSpacing(12);
    options->addWidget(new QLabel(QStringLiteral("Rotate :"), this));
    options->addWidget(m_pRotation);
    options->addWidget(new QLabel(QStringLiteral("Degree"), this));
    options->addStretch();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    SetControlId(buttons->button(QDialogButtonBox::Ok), 1);
    SetControlId(buttons->button(QDialogButtonBox::Cancel), 2);
    // QDialog::accept is virtual, so this connection ends in CCustomFontDlg::accept and its CP932
    // checks.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(options);
    layout->addWidget(m_pText);
    layout->addWidget(m_pWrap);
    layout->addWidget(buttons);

    // Initial font: face (first face when not offered), style and the nearest offered size.
    const int face = m_pFace->findText(FromCp932(m_font.lfFaceName), Qt::MatchFixedString);
    m_pFace->setCurrentIndex(face >= 0 ? face : 0);
    // Italic adds 1 and a weight of 600 or more adds 2, which matches the order of kStyles: bold
    // italic gives index 3.
    m_pStyle->setCurrentIndex((m_font.lfItalic ? 1 : 0) + (m_font.lfWeight >= 600 ? 2 : 0));
    const int points = vxtextlayout::PointSizeFromHeight(m_font.lfHeight, m_nLogPixelsY);
    // The strict comparison keeps the earlier entry on a tie: 13 points lies between 12 and 14 and
    // selects 12.
    int best = 0;
    for (int i = 0; i < m_pSize->count(); ++i)
        if (std::abs(m_pSize->itemData(i).toInt() - points) < std::abs(m_pSize->itemData(best).toInt() - points))
            best = i;
    m_pSize->setCurrentIndex(best);
    m_pStrike->setChecked(m_font.lfStrikeOut);
    m_pUnderline->setChecked(m_font.lfUnderline);

    // Connected only after the initial values are set, so those calls run no handler; the single
    // UpdateSample at the end draws the first sample.
    connect(m_pEffect, &QComboBox::currentIndexChanged, this, [this] { OnEffectState(); });
    connect(m_pRotation, &QSpinBox::valueChanged, this, [this] { OnWrapState(); });
    for (QComboBox* c : {m_pFace, m_pStyle, m_pSize})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { UpdateSample(); });
    for (QCheckBox* c : {m_pStrike, m_pUnderline})
        connect(c, &QCheckBox::toggled, this, [this] { UpdateSample(); });
    UpdateSample();
}

// A dialog can be shown more than once. m_bInitDone limits the transfer to the first show, so a
// later one does not overwrite what the user has entered.
void CCustomFontDlg::showEvent(QShowEvent* event)
{
    if (!m_bInitDone)
        OnInitDialog();
    QDialog::showEvent(event);
}

void CCustomFontDlg::OnInitDialog()
{
    m_bInitDone = true;
    m_pText->setPlainText(customfontdlg::TextForEdit(m_strText));
    // The wrap box comes before the rotation on purpose: setting a nonzero angle runs OnWrapState,
    // which clears the box again.
    m_pWrap->setChecked(m_bWrap);
    m_pRotation->setValue(m_nRotation);
    // An effect outside the list falls back to index 0.
    m_pEffect->setCurrentIndex(m_nEffect >= 0 && m_nEffect < m_pEffect->count() ? m_nEffect : 0);
    // Called directly because setCurrentIndex sends no signal when the index is already current,
    // as with effect 0, and the enabled states would then not be set.
    OnEffectState();
}

// Index 0 leaves style, underline and strikethrough free and locks the rotation; every other
// effect does the reverse. Locking changes only the enabled state, so the controls keep their
// values.
void CCustomFontDlg::OnEffectState()
{
    m_nEffect = m_pEffect->currentIndex();
    const bool plain = m_nEffect == 0;
    m_pStrike->setEnabled(plain);
    m_pUnderline->setEnabled(plain);
    m_pStyle->setEnabled(plain);
    m_pRotation->setEnabled(!plain);
    OnWrapState();
}

// Wrapping and rotation exclude each other. A nonzero angle unticks and locks the wrap box; going
// back to 0 unlocks it but does not restore the tick.
void CCustomFontDlg::OnWrapState()
{
    m_nRotation = m_pRotation->value();
    if (m_nRotation != 0) {
        m_pWrap->setChecked(false);
        m_pWrap->setEnabled(false);
    } else {
        m_pWrap->setEnabled(true);
    }
}

VxLogFont CCustomFontDlg::GetLogFont() const
{
    // The face is the bytes OK checked and took (m_font's), never converted a second time.
    VxLogFont f = m_font;
    const int style = m_pStyle->currentIndex();
    f.lfItalic = style == 1 || style == 3;
    // The style combo knows two weights only, so a font that came in with weight 900 is shown as
    // bold and leaves as 700.
    f.lfWeight = style >= 2 ? 700 : 400;
    f.lfUnderline = m_pUnderline->isChecked();
    f.lfStrikeOut = m_pStrike->isChecked();
    // A negative height is the Windows convention for character height as opposed to cell height.
    // 12 points at 96 pixels per inch give 12 * 96 / 72 = 16, stored as -16.
    f.lfHeight = -vxtextlayout::MulDiv(m_pSize->currentData().toInt(), m_nLogPixelsY, 72);
    return f;
}

void CCustomFontDlg::UpdateSample()
{
    const VxLogFont f = GetLogFont();
    // The face comes from the combo, since GetLogFont keeps returning the stored one until OK
    // replaces it.
    QFont font(m_pFace->currentText());
    // lfHeight is negative here, and QFont accepts only pixel sizes above zero, hence the absolute
    // value and the minimum of 1.
    font.setPixelSize(std::max(1, std::abs(f.lfHeight)));
    font.setItalic(f.lfItalic);
    font.setWeight(f.lfWeight >= 600 ? QFont::Bold : QFont::Normal);
    font.setUnderline(f.lfUnderline);
    font.setStrikeOut(f.lfStrikeOut);
    m_pSample->setFont(font);
}

void CCustomFontDlg::accept()
{
    // The text and the face are kept in CP932: a character it cannot hold is named and the
    // dialog stays open. The text only becomes pixels, so it "cannot be drawn".
    std::string text, face;
    if (!vxtext::ToCp932OrRefuse(customfontdlg::TextFromEdit(m_pText->toPlainText()), text, this, m_pText,
                                 vxtext::TextUse::Drawn))
        return;
    if (!vxtext::ToCp932OrRefuse(m_pFace->currentText(), face, this, m_pFace, vxtext::TextUse::UsedHere))
        return;
    // Reached only when both conversions have succeeded, so refusing either one leaves the stored
    // text and face as they were.
    m_strText = std::move(text);
    m_font.lfFaceName = std::move(face);
    m_bWrap = m_pWrap->isChecked();
    m_nRotation = m_pRotation->value();
    m_nEffect = m_pEffect->currentIndex();
    QDialog::accept();
}
