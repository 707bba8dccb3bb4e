#pragma once
// What the ringtone main window asks of the outside: file dialogs, the phone, web addresses.
// Each sits behind an interface so tests script it.

#include "ringtone/RingtoneCaps.h"
#include "vxext/FileDialogs.h"

#include <QtCore/QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CScoreEditor;
class CSong;
class CPhoneBase;
class IScorePhone;
class QWidget;

// The dialogs on screen.
class CQtFileDialogs final : public IRingtoneFileDialogs {
public:
    std::optional<std::string> GetOpenFileName(QWidget* parent, const std::string& filter) override;
    std::optional<std::string> GetSaveFileName(QWidget* parent, const std::string& filter,
                                               const std::string& defaultExt, const std::string& initialName,
                                               const Refusal& refuse = {}) override;
    std::optional<std::string> GetMelodyFileName(QWidget* parent, const std::string& filter, bool samples,
                                                 int specCharType) override;
    // "A (*.a;*.b)|*.a;*.b||" -> "A (*.a *.b)" entries joined by ";;"; a name without its
    // patterns in parentheses gets them added.
    static std::string ToQtFilter(const std::string& filter);
    // Where the next dialog opens: the folder of the file last chosen in this run, else the
    // user's documents folder (the home folder when there is none).
    static QString StartFolder();
    static void RememberFolder(const QString& chosenFile);

private:
    static QString s_lastFolder;
};

// What the window needs of the ringtone phone: the current connection device's capability
// values, the model, the playability marks of the score and the transfer of ready files.
class IMainWindowPhone {
public:
    virtual ~IMainWindowPhone() = default;
    virtual int GetCurDevice() const = 0;
    virtual int GetPhoneId() const = 0;
    // Display name of the model; empty when no model is set.
    virtual std::string GetModelName() const = 0;
    // The capability record of the current connection device.
    virtual const IRingtoneCaps& GetCurCaps() const = 0;
    // Default tempo of that record (120 when it lists none).
    virtual int GetDefaultTempo() const = 0;
    virtual bool IsMmfSupported() const = 0;
    virtual bool IsMp3Supported() const = 0;
    // MIDISupport of the current record.
    virtual bool IsMidiSupported() const { return false; }
    // Pictograph set of the model's carrier: 1 DoCoMo, 2 au, 3 J-PHONE, else 0.
    virtual int GetSpecCharType() const = 0;
    // What the score view marks as not playable.
    virtual const IScorePhone& ScorePhone() const = 0;
    // Puts a ready-made melody file on the phone (title CP932, kind "mp3", "mmf" or
    // "No Artist"); false when nothing was written. The phone reports the result itself.
    virtual bool WriteRingtoneFile(const uint8_t* data, size_t size, const std::string& title,
                                   const std::string& kind) = 0;
    // Fills every capability record from what is at hand without asking the phone.
    virtual void SyncAllPhoneInfo() {}
    // What the command states offer: the connection devices the phone supports (0 cable,
    // 1 IrDA, 4 mail, 5 manual input, 6 Bluetooth) and the current record's CanGet,
    // CanDelete and MelodyFormat. The defaults offer nothing.
    virtual bool IsDeviceSupported(int /*deviceType*/) const { return false; }
    virtual int GetCanGet() const { return 0; }
    virtual int GetCanDelete() const { return 0; }
    virtual int GetMelodyFormat() const { return 0; }

    // The class library's phone object behind this one; null when there is none.
    virtual CPhoneBase* PhoneObject() { return nullptr; }
    // Connection device of the capability record in use (0-6; others are ignored).
    virtual void SetCurDevice(int /*deviceType*/) {}
    virtual bool IsSyncAllPhoneInfoDone() const { return true; }
    // Whether the phone can be reached over the current device; false after telling why.
    virtual bool PrepareUsingDevice() { return false; }
    // Adapts the editor's song (the editor may then hold the adapted song) and writes it.
    virtual bool WriteMelody(CScoreEditor& /*editor*/) { return false; }
    // While set, WriteMelody adapts the song without asking.
    virtual void SetNoConvertPrompt(bool /*noPrompt*/) {}
    // What reading a melody from the phone gave.
    enum class ReadResult { failed, notDecodable, read };
    // Reads the phone's melody, decodes it and hands the song to take (only when read).
    // notDecodable: its format has no reader (nothing was shown about it yet).
    virtual ReadResult ReadMelody(const std::function<void(const CSong&)>& /*take*/) { return ReadResult::failed; }
    virtual bool EraseAllMelodies() { return false; }
    // Whether melodies of the current format can be read and decoded.
    virtual bool HasMelodyReader() const { return true; }
    // Runs the phone's file or ringtone browser; false when the phone has neither.
    virtual bool BrowseFiles(QWidget* /*parent*/) { return false; }
    // The phone's "not supported" message: 1 writing, 2 reading, 3 erasing.
    virtual void ShowNotSupportedMessage(int /*kind*/) {}
    // Sending and manual input codes; false until the phone offers them.
    virtual bool SendMelodyBySms(CScoreEditor& /*editor*/) { return false; }
    virtual bool SendMelodyByInternet(CScoreEditor& /*editor*/) { return false; }
    virtual bool SendRingtoneByMail() { return false; }
    virtual bool SendRingtoneByInternet() { return false; }
    virtual bool InputManualCode(CScoreEditor& /*editor*/) { return false; }
    virtual bool DisplayManualInputCode(CScoreEditor& /*editor*/) { return false; }
};

// The phone of the shared communication settings with default capability records (not
// valid: no tempos, default tempo 120, no SMAF support); model and device come from the
// settings.
class CDefaultMainWindowPhone final : public IMainWindowPhone {
public:
    CDefaultMainWindowPhone();
    int GetCurDevice() const override { return m_nDevice; }
    int GetPhoneId() const override { return m_nPhoneId; }
    std::string GetModelName() const override;
    const IRingtoneCaps& GetCurCaps() const override { return m_caps; }
    int GetDefaultTempo() const override { return m_caps.GetDefaultTempo(); }
    bool IsMmfSupported() const override { return false; }
    bool IsMp3Supported() const override { return false; }
    int GetSpecCharType() const override { return 0; }
    const IScorePhone& ScorePhone() const override;
    bool WriteRingtoneFile(const uint8_t*, size_t, const std::string&, const std::string&) override { return false; }

private:
    int m_nDevice = 0;
    int m_nPhoneId = 0;
    CRingtoneCapsValues m_caps;
};

// The Send Ringtone File dialog (no parent).
class ISendRingtoneFileDialog {
public:
    struct Request {
        bool mp3Allowed = false;
        bool mmfAllowed = false;
        std::string title;  // shown filled in when not empty (CP932)
        std::string path;   // local file-name bytes
    };
    struct Choice {
        std::string path;
        std::string title;  // CP932, may be empty
    };
    virtual ~ISendRingtoneFileDialog() = default;
    // nullopt when the user left the dialog without sending.
    virtual std::optional<Choice> Run(const Request& request) = 0;
};

// The services the window and the application use; tests replace them.
struct MainWindowServices {
    IRingtoneFileDialogs* fileDialogs = nullptr;
    ISendRingtoneFileDialog* sendFileDialog = nullptr;
    // Makes the phone object (by the window's constructor and by Communication Setting).
    std::unique_ptr<IMainWindowPhone> (*makePhone)() = nullptr;
    // The phone-model and connection settings dialog, as VxuPhoneSettingDialogEx: 1 when
    // the settings were written, with the chosen device type in *device.
    std::function<int(int toolId, int* device, QWidget* parent)> phoneSettingDialog;
    // Whether the CD drive's driver is present; null: the kernel serves the drive, so it is.
    std::function<bool()> cdDriverPresent;
    // The name start of the CD ripper's working folder under the system temporary folder; one
    // holding '/' cannot be made, so the ripper works in the system temporary folder itself.
    std::string toolFolderPrefix = "~VX";

    // Installed services; the on-screen ones where a field is null.
    static MainWindowServices& Current();
    IRingtoneFileDialogs& FileDialogs() const;
    ISendRingtoneFileDialog& SendFileDialog() const;
    std::unique_ptr<IMainWindowPhone> MakePhone() const;
    int RunPhoneSettingDialog(int toolId, int* device, QWidget* parent) const;
};
