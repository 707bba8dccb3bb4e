#pragma once
// Address list helpers for mail header texts (CP932 bytes).

#include <functional>
#include <string>
#include <vector>

class CVxEmailUtil {
public:
    struct ParsedAddress {
        std::string address;  // bare "user@host"
        std::string name;     // display name without quotes; empty when none
    };

    // Splits on "," and ";" outside double quotes and angle brackets; parts are trimmed,
    // empty parts dropped.
    static std::vector<std::string> SplitEmailAddress(const std::string& text);

    // "Name <user@host>" gives {"user@host", "Name"}; a text without angle brackets gives
    // itself, trimmed, and an empty name.
    static ParsedAddress ParseMailAddress(const std::string& text);

    // Appends address to list with "," between; an empty address leaves list as it is.
    static void ConcatEmailAddress(std::string& list, const std::string& address);

    // The system's default mail account (receiving server, account, password). Linux has no
    // such account: false unless a source was installed (tests install one).
    struct MailAccount {
        std::string server;
        std::string account;
        std::string password;
    };
    using MailAccountSource = std::function<bool(MailAccount&)>;
    static void SetDefaultMailAccountSource(MailAccountSource source);
    static bool GetDefaultMailAccount(std::string& server, std::string& account, std::string& password);
};
