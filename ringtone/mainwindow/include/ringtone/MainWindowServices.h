#pragma once
// What the ringtone main window asks of the outside: file dialogs, the phone, web addresses.
// Each sits behind an interface so tests script it.

#include "ringtone/RingtoneCaps.h"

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
    // The capability record of the current connection device.
    virtual const IRingtoneCaps& GetCurCaps() const = 0;
    // Default tempo of that record (120 when it lists none).
    virtual int GetDefaultTempo() const = 0;
    virtual bool IsMmfSupported() const = 0;
    // Pictograph set of the model's carrier: 1 DoCoMo, 2 au, 3 J-PHONE, else 0.
    virtual int GetSpecCharType() const = 0;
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
    int GetSpecCharType() const override { return 0; }

private:
    int m_nDevice = 0;
    int m_nPhoneId = 0;
    CRingtoneCapsValues m_caps;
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
