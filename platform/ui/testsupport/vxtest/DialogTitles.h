#pragma once
// Tables of a program's dialogs: each row makes one window; the check shows it (offscreen) with
// the whole-title rule installed as the programs install it, and expects it at least as wide as
// its title needs (VxTitleMinimumWidth).

#include "ui/MessageBox.h"
#include "ui/WholeTitles.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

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

}  // namespace vxtest
