#pragma once
// Ordered list of schedule items with the file password, the stored form of the calendar
// file's body and the clipboard block.
//
// An owning list deletes the items it holds when they are deleted or when it ends; a list
// that refers to another list's items (a selection) never deletes them. A list keeps the text
// stores of the loads whose items it holds (see ItemText.h) until it holds no items.

#include "vxext/Crypto.h"
#include "calendar/ScheduleItem.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class CArchive;

class CScheduleList {
public:
    enum class Ownership { owns, refersTo };
    static constexpr int kMaxItems = 10000;
    static constexpr int32_t kVersion = 1030;

    explicit CScheduleList(Ownership ownership = Ownership::owns);
    virtual ~CScheduleList();
    CScheduleList(const CScheduleList&) = delete;
    CScheduleList& operator=(const CScheduleList&) = delete;

    bool OwnsItems() const { return m_ownership == Ownership::owns; }
    int GetCount() const { return int(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    CScheduleItem* GetAt(int index) const { return m_items.at(size_t(index)); }
    const std::vector<CScheduleItem*>& Items() const { return m_items; }

    // Appends and renumbers; false (item not taken) when kMaxItems are held. An owning list
    // takes ownership on true.
    bool Add(CScheduleItem* item);
    // Takes items from the front of items, in order, while fewer than kMaxItems are held, and
    // renumbers once: the list ends as that many Add calls leave it. Returns the number taken;
    // the rest stay in items. The list must own its items.
    int AddAll(std::vector<std::unique_ptr<CScheduleItem>>& items);
    // Moves other's items in order while fewer than kMaxItems are held, renumbers; returns the
    // number moved. Both lists must own their items. The items moved leave other; what did
    // not fit stays in other at index 0 on.
    int AppendFrom(CScheduleList& other);
    // Deletes every item (last first), empties the list and the password.
    void RemoveAll();
    // Deletes and removes every item that refs refers to (pointer identity), from the end.
    void DeleteItemsOf(const CScheduleList& refs);
    void DeleteFrom(int index);
    void DeleteAt(int index);
    int IndexOf(const CScheduleItem* item) const;
    // Adds the items at the given indices to target (through Add); target refers to them.
    void CopyRefsTo(int count, const int* indices, CScheduleList& target) const;
    // Shifts the items that refs refers to by days, or when days is 0 so they begin on date.
    void ShiftItemsOf(int32_t days, int32_t date, const CScheduleList& refs);
    void ShiftAll(int32_t days, int32_t date);
    bool ContainsDuplicate(const CScheduleItem& item) const;
    // Record numbers from the positions, then every item normalised.
    void Renumber();

    // Stores the body (version 1030) or loads one, appending to what the list holds.
    // Load errors are CArchiveException: badSchema for a newer list or item version,
    // genericException for a cancelled or wrong password, endOfFile for data that ends early.
    void Serialize(CArchive& ar);
    // Loads as Serialize does. bytesOwner, when given, keeps the bytes the archive reads from
    // in memory alive and unchanged for as long as it lives: the list then keeps it and the
    // texts point into those bytes instead of into a copy of them.
    void Load(CArchive& ar, std::shared_ptr<const void> bytesOwner);

    // The stored body as a clipboard block; empty when the list is empty.
    std::vector<uint8_t> CopyToGlobal() const;
    // Loads a block; false for an empty block or on any error (items read so far stay).
    bool ReadFromGlobal(std::span<const uint8_t> block);

    const std::string& GetPassword() const { return m_strPassword; }
    bool HasPassword() const { return !m_strPassword.empty(); }
    // Asks for a new password; true only when a different one was entered.
    bool SetPassword();

private:
    void Store(CArchive& ar) const;
    void CheckPassword(int32_t version);
    void DeleteItem(CScheduleItem* item) const;
    void DropStoresWhenEmpty();
    size_t Room() const;  // items that can still be added before kMaxItems

    Ownership m_ownership;
    std::vector<CScheduleItem*> m_items;
    std::vector<std::shared_ptr<CItemTextStore>> m_stores;
    std::string m_strPassword;
    mutable CCrypto m_crypto;  // keeps the derived key between saves
};
