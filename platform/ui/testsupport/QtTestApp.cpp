// One QApplication for the whole test program (the tests run on the offscreen platform).
#include <QtWidgets/QApplication>
#include <gtest/gtest.h>

#include <memory>

namespace {

class QtAppEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "vxtests";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QApplication> m_app;
};

const testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new QtAppEnvironment);

} // namespace
