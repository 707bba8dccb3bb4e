/*
 * Gives each main window test its own settings folder and replays queued answers in place of
 * dialogs. A scripted dialog first records what it was asked, then takes the next queued answer,
 * or cancels when none is left, so answers are queued before the command that needs them. SetUp
 * points the environment at a temporary folder, installs the scripts in the shared services and
 * then makes the application; TearDown destroys the application before it takes the scripts out
 * again.
 */
#include "MainWindowFixture.h"

#include "common/PhoneTables.h"
#include "ringtone/ScoreEditor.h"
#include "ui/UiLanguage.h"
#include "vxext/CommSet.h"
#include "vxext/VxAppBase.h"
#include "vxtest/DataDir.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtWidgets/QWidget>

#include <cstdlib>
#include <string>

namespace mwtest {

std::optional<std::string> ScriptedFileDialogs::GetOpenFileName(QWidget*, const std::string& filter)
{
    openFilters.push_back(filter);
    if (openAnswers.empty())
        return std::nullopt;
    // Copied before pop_front destroys the element. A queued nullopt cancels just this call and
    // leaves the later answers for the next ones.
    auto answer = openAnswers.front();
    openAnswers.pop_front();
    return answer;
}

std::optional<std::string> ScriptedFileDialogs::GetSaveFileName(QWidget*, const std::string& filter,
                                                                const std::string& defaultExt,
                                                                const std::string& initialName, const Refusal&)
{
    saveAsked.push_back({filter, defaultExt, initialName});
    if (saveAnswers.empty())
        return std::nullopt;
    auto answer = saveAnswers.front();
    saveAnswers.pop_front();
    return answer;
}

std::optional<ISendRingtoneFileDialog::Choice> ScriptedSendDialog::Run(const Request& request)
{
    requests.push_back(request);
    if (answers.empty())
        return std::nullopt;
    auto answer = answers.front();
    answers.pop_front();
    return answer;
}

int ScriptedPhoneSettings::Run(int toolId, int* device)
{
    toolIds.push_back(toolId);
    if (answers.empty())
        return 0;
    const Answer answer = answers.front();
    answers.pop_front();
    CCommSet settings;
    settings.SetPHONEID(answer.phoneId);
    settings.SetDeviceType(answer.device);
    // The settings are saved before *device is written, so a failed save looks like a cancel and
    // leaves the caller's device as it was.
    if (!settings.SaveProfileSettings())
        return 0;
    *device = answer.device;
    return 1;
}

void MainWindowTest::SetUp()
{
    ASSERT_TRUE(m_tmp.isValid());
    QDir(m_tmp.path()).mkpath(QStringLiteral("config"));
    // The last argument 1 overwrites values inherited from the user's shell. These are set before
    // the application is made and before SetPhone saves anything.
    setenv("XDG_CONFIG_HOME", (m_tmp.path() + QStringLiteral("/config")).toLocal8Bit().constData(), 1);
    setenv("XDG_DATA_HOME", (m_tmp.path() + QStringLiteral("/data")).toLocal8Bit().constData(), 1);
    setenv("XDG_RUNTIME_DIR", m_tmp.path().toLocal8Bit().constData(), 1);
    setenv("VX_PROGRAM_DIR", (std::string(vxtest::DataDir()) + "/../../../data").c_str(), 1);
    unsetenv("VX_EDITION");
    MainWindowServices::Current().fileDialogs = &m_dialogs;
    CVxUtil::SetUrlOpener(&m_urls);
    MainWindowServices::Current().sendFileDialog = &m_send;
    MainWindowServices::Current().phoneSettingDialog = [this](int toolId, int* device, QWidget*) {
        return m_settings.Run(toolId, device);
    };
    m_app = std::make_unique<CRingtoneComposerApp>(m_tmp.path().toStdString());
    // A model is set, so the start-up phone check stays quiet unless a test clears it.
    SetPhone(GetPhoneModelIdByKey(kDefaultModelKey), 0, -1);
}

void MainWindowTest::TearDown()
{
    // A splash a start left open would hold back the next test's start-up phone check.
    if (QWidget* splash = CVxAppBase::SplashWindow())
        splash->close();
    // Deletes objects whose deleteLater is still pending while the application object and the
    // scripts exist; a plain processEvents outside a running event loop would leave them waiting.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_app.reset();
    MainWindowServices::Current().fileDialogs = nullptr;
    CVxUtil::SetUrlOpener(nullptr);
    MainWindowServices::Current().sendFileDialog = nullptr;
    MainWindowServices::Current().phoneSettingDialog = nullptr;
    unsetenv("XDG_DATA_HOME");
    CUiLanguage::Instance().ResetForTest();
    VxSetMessageBoxCaption({});
}

std::unique_ptr<CRingtoneComposerDlg> MainWindowTest::MakeWindow(int edition, const std::string& file,
                                                                 unsigned langId)
{
    // OnInitDialog is left to the caller.
    auto dlg = std::make_unique<CRingtoneComposerDlg>(file);
    dlg->SetEditionFlags(CRingtoneComposerApp::FlagsForEdition(edition, langId));
    dlg->SetAppName(CRingtoneComposerApp::AppNameForEdition(edition));
    return dlg;
}

std::string MainWindowTest::Path(const std::string& name) const
{
    return QDir(m_tmp.path()).filePath(QString::fromStdString(name)).toStdString();
}

std::string MainWindowTest::WriteSong(const std::string& name, const std::string& title, int notes)
{
    CScoreEditor editor(nullptr, 120);
    // The default of 3 notes gives the pitches 60, 61 and 62.
    for (int i = 0; i < notes; ++i)
        editor.InsertNote(60 + i);
    editor.SetTitleArtist(title, "Someone");
    const std::string path = Path(name);
    EXPECT_TRUE(editor.Save(path));
    return path;
}

void MainWindowTest::ProcessEvents()
{
    // A handler can post further events, so extra passes let such follow-ups run too.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

void MainWindowTest::SetPhone(int phoneId, int device, int comPort)
{
    CCommSet settings;
    settings.SetPHONEID(phoneId);
    settings.SetDeviceType(device);
    settings.SetCOMPort(comPort);
    // A failed ASSERT leaves just this helper; the calling test records the failure but goes on.
    ASSERT_TRUE(settings.SaveProfileSettings());
}

} // namespace mwtest
