#pragma once
// What the ringtone main window asks of the outside: file dialogs, the phone, web addresses.
// Each sits behind an interface so tests script it.

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

// File dialogs. Filters are in the "Text (*.a;*.b)|*.a;*.b||" form; paths are local file-name
// bytes. nullopt means the user cancelled.
class IRingtoneFileDialogs {
public:
    virtual ~IRingtoneFileDialogs() = default;
    // The file must exist.
    virtual std::optional<std::string> GetOpenFileName(QWidget* parent, const std::string& filter) = 0;
    // Asks before overwriting; defaultExt (no dot) is added to a name typed without one.
    virtual std::optional<std::string> GetSaveFileName(QWidget* parent, const std::string& filter,
                                                       const std::string& defaultExt,
                                                       const std::string& initialName) = 0;
};

// The dialogs on screen.
class CQtFileDialogs final : public IRingtoneFileDialogs {
public:
    std::optional<std::string> GetOpenFileName(QWidget* parent, const std::string& filter) override;
    std::optional<std::string> GetSaveFileName(QWidget* parent, const std::string& filter,
                                               const std::string& defaultExt,
                                               const std::string& initialName) override;
    // "A (*.a;*.b)|*.a;*.b||" -> "A (*.a;*.b) (*.a *.b)" entries joined by ";;".
    static std::string ToQtFilter(const std::string& filter);
};

// What the window needs of the ringtone phone: the current connection device's capability
// values and the model. Stand-in until the ringtone phone object is built.
class IMainWindowPhone {
public:
    virtual ~IMainWindowPhone() = default;
    virtual int GetCurDevice() const = 0;
    virtual int GetPhoneId() const = 0;
    // Display name of the model; empty when no model is set.
    virtual std::string GetModelName() const = 0;
    // Default tempo of the current device's record (120 when it lists none).
    virtual int GetDefaultTempo() const = 0;
    // Tempos the record lists, in order; may be empty.
    virtual std::vector<int> GetTempos() const = 0;
    virtual bool IsMmfSupported() const = 0;
    // Pictograph set of the model's carrier: 1 DoCoMo, 2 au, 3 J-PHONE, else 0.
    virtual int GetSpecCharType() const = 0;
};

// The phone of the shared communication settings with default capability values: the model
// and device come from the settings; no tempos (default 120), no SMAF support.
class CDefaultMainWindowPhone final : public IMainWindowPhone {
public:
    CDefaultMainWindowPhone();
    int GetCurDevice() const override { return m_nDevice; }
    int GetPhoneId() const override { return m_nPhoneId; }
    std::string GetModelName() const override;
    int GetDefaultTempo() const override { return 120; }
    std::vector<int> GetTempos() const override { return {}; }
    bool IsMmfSupported() const override { return false; }
    int GetSpecCharType() const override { return 0; }

private:
    int m_nDevice = 0;
    int m_nPhoneId = 0;
};

// Opens web and mail addresses.
class IUrlOpener {
public:
    virtual ~IUrlOpener() = default;
    virtual void OpenUrl(const std::string& url) = 0;
};

// The services the window and the application use; tests replace them.
struct MainWindowServices {
    IRingtoneFileDialogs* fileDialogs = nullptr;
    IUrlOpener* urlOpener = nullptr;
    // Makes the phone object (called once by the window's constructor).
    std::unique_ptr<IMainWindowPhone> (*makePhone)() = nullptr;

    // Installed services; the on-screen ones where a field is null.
    static MainWindowServices& Current();
    IRingtoneFileDialogs& FileDialogs() const;
    IUrlOpener& UrlOpener() const;
    std::unique_ptr<IMainWindowPhone> MakePhone() const;
};
