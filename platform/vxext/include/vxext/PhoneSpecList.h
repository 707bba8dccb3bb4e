#pragma once
// What the installation knows about each phone model, from "PhoneSpecList.ini" in the
// program folder: one section per model key with the values
//   Tools         tool ids the model supports, comma-separated; missing: every tool
//   Carrier       carrier name ("DoCoMo", "au", "J-PHONE", ...)
//   CarrierMail   1 when the carrier's mail service can be used
//   ImageFormats  1 BMP, 2 GIF, 4 PNG, 8 JPEG (flags)
//   ScreenDepth, ImageDepth, Width, Height   screen and image in bits and pixels

#include <string>
#include <vector>

class CMyLocale;

struct CPhoneSpec {
    int phoneId = 0;
    std::string modelKey;
    bool allTools = true;
    std::vector<int> tools;
    std::string carrier;
    int carrierMail = 0;
    int imageFormats = 0;
    int screenDepth = 0;
    int imageDepth = 0;
    int width = 0;
    int height = 0;

    bool SupportsTool(int toolId) const;
};

class CPhoneSpecList {
public:
    // Reads the list from the program folder; a missing file is an empty list.
    CPhoneSpecList(const CMyLocale* locale, int flags);
    static std::string ListPath();

    // The model's entry, or null when the list has none.
    const CPhoneSpec* FindPhoneSpec(int phoneId) const;
    const CPhoneSpec* FindPhoneSpecEx(int phoneId, int flags) const;
    size_t GetCount() const { return m_specs.size(); }

private:
    std::vector<CPhoneSpec> m_specs;
};
