#pragma once
// The SMS message centres: 25 built-in positions (texts editable, never removed) plus
// added ones, at most 50, and the selected index. A persistent list loads itself from the
// profile section "MsgCenter" when built and saves itself when it ends.

#include "mailstore/MsgCenterSource.h"

#include <string>
#include <vector>

class CMsgCenterList : public IMsgCenterList {
public:
    static constexpr int kBuiltInCount = 25;
    static constexpr int kMaxCenters = 50;

    explicit CMsgCenterList(int persistent);
    ~CMsgCenterList() override;
    CMsgCenterList(const CMsgCenterList&) = delete;
    CMsgCenterList& operator=(const CMsgCenterList&) = delete;

    // Profile values "NumCenters", "MsgCenter%02d" (from 1), "SelIndex"; fewer than 25
    // stored centres leave the built-in list.
    void Load(const std::string& section);
    bool Save(const std::string& section) const;

    int GetCenterCount() const override { return int(m_centers.size()); }
    std::string GetCenter(int index) const override;
    int GetSelIndex() const override { return m_nSelIndex; }
    // Runs the Edit Mail Center dialog on this list; true on OK.
    bool EditCenters(QWidget* parent) override;

    static std::string GetBuiltInCenter(int index);
    // Replaces the centres (the first 25 positions are kept, at most 50) and the selection.
    void SetCenters(const std::vector<std::string>& centers, int selIndex);

private:
    int m_nPersistent;
    int m_nSelIndex = 0;
    std::vector<std::string> m_centers;
};
