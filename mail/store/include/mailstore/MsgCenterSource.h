#pragma once
// What the mail windows need of the SMS message-centre list.

#include <string>

class QWidget;

class IMsgCenterList {
public:
    virtual ~IMsgCenterList() = default;
    virtual int GetCenterCount() const = 0;
    // Copy of the centre's text; an index below 0 means the selected centre.
    virtual std::string GetCenter(int index) const = 0;
    virtual int GetSelIndex() const = 0;
    // Runs the Edit Mail Center dialog on the list; true when it ended with OK.
    virtual bool EditCenters(QWidget* parent) = 0;
};
