#pragma once
// Tables of a program's dialogs: each row makes one window; the check shows it (offscreen) with
// the whole-title rule installed as the programs install it, and expects it at least as wide as
// its title needs (VxTitleMinimumWidth).

#include "ui/MessageBox.h"
#include "ui/WholeTitles.h"

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>

namespace vxtest {

// A made window and whatever must live as long as it (its model, its owner object).
struct TitledWindow {
    std::shared_ptr<void> keep;
    QWidget* window = nullptr;
};

template <typename T, typename... Args>
TitledWindow MakeTitled(Args&&... args)
{
    auto w = std::make_shared<T>(std::forward<Args>(args)...);
    QWidget* window = w.get();
    return {std::move(w), window};
}

// A window made by make from a fresh Models (what the dialog reads), kept alive together; a
// dialog class that is no widget gives its window by GetDialog().
template <typename Models, typename Dlg, typename Make>
TitledWindow WithModels(Make make)
{
    auto models = std::make_shared<Models>();
    std::shared_ptr<Dlg> dlg = make(*models);
    QWidget* window = nullptr;
    if constexpr (std::is_base_of_v<QWidget, Dlg>)
        window = dlg.get();
    else
        window = dlg->GetDialog();
    return {std::make_shared<std::pair<std::shared_ptr<Models>, std::shared_ptr<Dlg>>>(models, dlg), window};
}

struct DialogTitleRow {
    const char* name;
    std::function<TitledWindow()> make;
};

inline void PrintTo(const DialogTitleRow& row, std::ostream* os) { *os << row.name; }

inline std::string DialogTitleRowName(const testing::TestParamInfo<DialogTitleRow>& info) { return info.param.name; }

// Shows the window, checks its width against its title and hides it again.
inline void ExpectWholeTitleWhenShown(QWidget& window)
{
    ASSERT_TRUE(VxKeepTitlesWhole());
    window.show();
    QApplication::processEvents();
    EXPECT_FALSE(window.windowTitle().isEmpty()) << "a dialog without a title";
    EXPECT_GE(window.width(), VxTitleMinimumWidth(window)) << window.windowTitle().toStdString();
    window.hide();
}

// Makes the row's window and checks it as shown.
inline void ExpectRowShowsWholeTitle(const DialogTitleRow& row)
{
    const TitledWindow made = row.make();
    ASSERT_NE(made.window, nullptr);
    ExpectWholeTitleWhenShown(*made.window);
}

// The rows of a program whose test has no fixture of its own: each in a fresh configuration
// folder, so that the dialogs' stored sizes and choices come from nothing.
class DialogTitleTest : public testing::TestWithParam<DialogTitleRow> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_config.isValid());
        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
            m_oldConfig = old;
        setenv("XDG_CONFIG_HOME", m_config.path().toUtf8().constData(), 1);
    }
    void TearDown() override
    {
        if (m_oldConfig)
            setenv("XDG_CONFIG_HOME", m_oldConfig->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }

private:
    QTemporaryDir m_config;
    std::optional<std::string> m_oldConfig;
};

}  // namespace vxtest
