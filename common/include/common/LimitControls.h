#pragma once
// Combo box and edit that carry a limit value, their own text and background colours and an
// optional label window that mirrors both. Colours are 0x00RRGGBB or kDefaultColor (-1):
// the system's window-text and window colours. While the limit is 0 or below the text is red.

#include <climits>

#include <QtCore/QPointer>
#include <QtGui/QColor>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

// Colour rules shared by the controls and their label.
class CLimitColors {
public:
    static constexpr int kDefaultColor = -1;
    static constexpr int kRed = 0xFF0000;

    void SetLimit(int limit) { m_nLimit = limit; }
    int GetLimit() const { return m_nLimit; }
    void SetColors(int text, int back)
    {
        m_crText = text;
        m_crBack = back;
    }
    // Resolved colours as 0x00RRGGBB; the system colours are the application's for widget.
    int GetTextColor(const QWidget& widget) const;
    int GetBackColor(const QWidget& widget) const;
    // Text and base (and their button roles) of palette set to the resolved colours.
    void ApplyTo(QWidget& widget) const;

private:
    int m_nLimit = INT_MAX;  // no limit: the stored colour
    int m_crText = kDefaultColor;
    int m_crBack = kDefaultColor;
};

// The label window: shows its text in the same colours as its control.
class CLimitLabel : public QLabel {
public:
    explicit CLimitLabel(QWidget* parent = nullptr);
    void SetLimit(int limit);
    void SetColors(int text, int back);
    int GetTextColor() const { return m_colors.GetTextColor(*this); }
    int GetBackColor() const { return m_colors.GetBackColor(*this); }

private:
    CLimitColors m_colors;
};

// Base of both controls: Base is QComboBox or QLineEdit.
template <class Base>
class CLimitControl : public Base {
public:
    // With hasLabel the control owns a label (GetLabel) that the caller places.
    explicit CLimitControl(bool hasLabel = false, QWidget* parent = nullptr) : Base(parent)
    {
        if (hasLabel)
            m_pLabel = new CLimitLabel;
        m_colors.ApplyTo(*this);
    }
    ~CLimitControl() override { delete m_pLabel.data(); }
    CLimitControl(const CLimitControl&) = delete;
    CLimitControl& operator=(const CLimitControl&) = delete;

    virtual void SetLimit(int limit)
    {
        m_colors.SetLimit(limit);
        if (m_pLabel)
            m_pLabel->SetLimit(limit);
        m_colors.ApplyTo(*this);
        this->update();
    }
    virtual void SetColors(int text, int back)
    {
        m_colors.SetColors(text, back);
        if (m_pLabel)
            m_pLabel->SetColors(text, back);
        m_colors.ApplyTo(*this);
        this->update();
    }
    virtual int GetBackColor() const { return m_colors.GetBackColor(*this); }
    virtual int GetTextColor() const { return m_colors.GetTextColor(*this); }
    int GetLimit() const { return m_colors.GetLimit(); }
    // Null without a label, or once whoever took it over has deleted it.
    CLimitLabel* GetLabel() const { return m_pLabel.data(); }

private:
    CLimitColors m_colors;
    QPointer<CLimitLabel> m_pLabel;
};

class CLimitComboBox : public CLimitControl<QComboBox> {
public:
    using CLimitControl<QComboBox>::CLimitControl;
};

class CLimitEdit : public CLimitControl<QLineEdit> {
public:
    using CLimitControl<QLineEdit>::CLimitControl;
};
