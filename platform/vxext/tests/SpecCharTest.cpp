#include "vxext/SpecChar.h"
#include "vxext/SpecCharEdit.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QValidator>
#include <QtWidgets/QApplication>
#include <gtest/gtest.h>

namespace {

QApplication& SpecCharApp()
{
    static int argc = 1;
    static char name[] = "vxext_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
    return *qobject_cast<QApplication*>(QApplication::instance());
}

const std::string kPictograph = "\xF8\x9F";  // first code of the pictograph rows in use

} // namespace

TEST(SpecChar, PictographCodesBySet)
{
    struct Case {
        int set;
        unsigned code;
        bool pictograph;
    };
    const Case cases[] = {
        {CSpecChar::DoCoMo, 0xF89F, true},  {CSpecChar::Au, 0xF040, true},
        {CSpecChar::JPhone, 0xF9FC, true},  {CSpecChar::DdiPocket, 0xF640, true},
        {CSpecChar::DoCoMo, 0xF07F, false}, {CSpecChar::DoCoMo, 0xF03F, false},
        {CSpecChar::DoCoMo, 0xFA40, false}, {CSpecChar::DoCoMo, 0x82A0, false},
        {CSpecChar::None, 0xF89F, false},   {7, 0xF89F, false},  // unknown set: none
    };
    for (const Case& c : cases)
        EXPECT_EQ(CSpecChar(c.set).IsSpecChar(c.code), c.pictograph) << c.set << " " << std::hex << c.code;
}

TEST(SpecChar, FindsPictographsOnlyAtCharacterStarts)
{
    const CSpecChar set(CSpecChar::DoCoMo);
    EXPECT_TRUE(set.HasSpecChar("ab" + kPictograph));
    EXPECT_FALSE(set.HasSpecChar("plain"));
    // 0x81 0xF8 is one character whose trail byte only looks like a lead byte.
    EXPECT_FALSE(set.HasSpecChar("\x81\xF8\x9F"));
}

TEST(SpecChar, PlaceholderIsOneLineSquare)
{
    SpecCharApp();
    QFont font("DejaVu Sans");
    font.setPixelSize(12);
    const QFontMetrics fm(font);
    const CSpecChar set(CSpecChar::DoCoMo);
    const int plain = set.GetSpecialTextExtent(fm, "ab");
    EXPECT_EQ(plain, fm.horizontalAdvance("ab"));
    const int withPictograph = set.GetSpecialTextExtent(fm, "ab" + kPictograph);
    EXPECT_GT(withPictograph, plain);
    EXPECT_LE(withPictograph - plain, fm.height());
}

TEST(SpecCharEdit, KeepsPictographsAndLimitsBytes)
{
    SpecCharApp();
    CSpecCharEdit edit(CSpecChar::DoCoMo);
    const std::string title = "Song " + kPictograph + "\x82\xA0";
    edit.SetWindowText(title);
    EXPECT_EQ(edit.GetWindowText(), title);

    edit.SetLimitText(4);
    struct Case {
        QString input;
        QValidator::State state;
    };
    const Case cases[] = {
        {"abcd", QValidator::Acceptable},
        {"abcde", QValidator::Invalid},
        {QString::fromUtf8("\xE3\x81\x82\xE3\x81\x84"), QValidator::Acceptable},      // two kana, 4 bytes
        {QString::fromUtf8("a\xE3\x81\x82\xE3\x81\x84"), QValidator::Invalid},        // 5 bytes
    };
    for (const Case& c : cases) {
        QString input = c.input;
        int pos = 0;
        EXPECT_EQ(edit.validator()->validate(input, pos), c.state) << c.input.toStdString();
    }
    edit.SetLimitText(0);
    EXPECT_EQ(edit.GetLimitText(), CSpecCharEdit::kMaxLimit);
}
