#pragma once
// Cipher values of the calendar file.
//
// Integers are the archive's plain 32-bit little-endian form (a count written here is read
// back as a plain integer). Strings are the archive's counted strings: plain text while no
// key is set, else a random 24-byte nonce + XChaCha20-Poly1305 ciphertext under a key derived
// from the document password. The text's place (item index and field number, 32-bit little-
// endian each) is the associated data, so a text moved to another item or field fails
// authentication like an altered one.
//
// The password itself is stored as a record (one counted string): empty when there is no
// password, else format 3, Argon2id cost (opslimit, memlimit in KiB, 32-bit each), 16-byte
// salt and a 32-byte verifier. Encryption key, verifier and check key are separate subkeys of
// the Argon2id output, so the record reveals neither the password nor the keys. A protected
// body ends with a 32-byte check code (HMAC-SHA-512/256 under the check key) over the version,
// the record and every value written or read through this object, so no byte of it changes
// unnoticed. Formats 1 (texts without their place) and 2 (no check code) are refused, as is a
// cost above the one records are written with.

#include "core/Archive.h"

#include <sodium.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

// Where a cipher text stands in the body: position of its item in the stored list and the
// item's field number.
struct CipherPlace {
    uint32_t item = 0;
    uint32_t field = 0;
};

class CCrypto {
public:
    CCrypto();
    ~CCrypto();
    CCrypto(const CCrypto&) = delete;
    CCrypto& operator=(const CCrypto&) = delete;

    void WriteInt(CArchive& ar, int32_t v) const;
    int32_t ReadInt(CArchive& ar) const
    {
        const int32_t v = ar.ReadInt32();
        AbsorbInt(v);
        return v;
    }
    // out.size() integers stored one after the other (as many ReadInt calls).
    void ReadInts(CArchive& ar, std::span<int32_t> out) const;
    void WriteString(CArchive& ar, std::string_view s, CipherPlace place) const;
    // Throws CArchiveException(badSchema) for text that fails authentication, also when it was
    // written for another place.
    std::string ReadString(CArchive& ar, CipherPlace place) const;
    // The same into out, reusing its storage (out is left unspecified when it throws).
    void ReadString(CArchive& ar, CipherPlace place, std::string& out) const
    {
        if (m_hasKey) {
            Decrypt(ar, place, out);
            return;
        }
        ar >> out;
        AbsorbString(out);
    }
    // The same into memory of the caller's: place(n) gives room for the text's n bytes.
    template <typename Place>
    void ReadStringInto(CArchive& ar, CipherPlace place, Place&& room) const
    {
        if (m_hasKey) {
            std::string text;
            Decrypt(ar, place, text);
            std::memcpy(room(text.size()), text.data(), text.size());
            return;
        }
        const uint64_t n = ar.ReadStringLength();
        char* bytes = room(size_t(n));
        ar.Read(bytes, size_t(n));
        AbsorbString(std::string_view(bytes, size_t(n)));
    }

    // The check code: StartCheck after the record is written, or after Unlock on reading
    // (version: the body's version word); WriteCheck / ReadCheck after the last value. Nothing
    // happens without a key. ReadCheck throws CArchiveException(badSchema) when it differs.
    void StartCheck(int32_t version) const;
    void WriteCheck(CArchive& ar) const;
    void ReadCheck(CArchive& ar) const;

    // Writes the record of password (empty: no password, strings plain from now on);
    // afterwards strings are encrypted under its key. Keeps salt and key while the
    // password stays the same.
    void WritePassword(CArchive& ar, const std::string& password);
    // Reads a record; true when it protects the data (then Unlock must succeed before any
    // string is read). Throws badSchema for a record of another form or out-of-range cost.
    bool ReadPassword(CArchive& ar);
    // Checks password against the record read last; on success the key is set.
    [[nodiscard]] bool Unlock(const std::string& password);
    bool HasKey() const { return m_hasKey; }
    // Forgets record and key.
    void Reset();

    // Argon2id cost used for new records (tests lower it).
    struct Cost {
        uint32_t opsLimit;
        uint32_t memLimitKiB;
    };
    static Cost DefaultCost();
    static void SetDefaultCost(Cost cost);

private:
    using Key = std::array<uint8_t, 32>;
    using Salt = std::array<uint8_t, 16>;
    bool Derive(const std::string& password, const Salt& salt, Cost cost, Key& key, Key& verifier,
                Key& checkKey) const;
    void Decrypt(CArchive& ar, CipherPlace place, std::string& out) const;
    // The check code takes in what was written or read; nothing without a key.
    void Absorb(const void* data, size_t size) const
    {
        if (m_checking)
            Update(data, size);
    }
    void AbsorbInt(int32_t v) const
    {
        if (m_checking)
            UpdateInt(v);
    }
    void AbsorbString(std::string_view s) const  // its length, then its bytes
    {
        if (m_checking) {
            UpdateInt(int32_t(s.size()));
            Update(s.data(), s.size());
        }
    }
    void Update(const void* data, size_t size) const;
    void UpdateInt(int32_t v) const;

    // Record read or written last.
    bool m_hasRecord = false;
    Cost m_cost{};
    Salt m_salt{};
    Key m_verifier{};
    std::string m_record;  // as stored
    // Key of m_keyPassword under m_salt/m_cost.
    bool m_hasKey = false;
    Key m_key{};
    std::string m_keyPassword;
    Key m_checkKey{};
    // The check code under way.
    mutable bool m_checking = false;
    mutable crypto_auth_hmacsha512256_state m_check{};
};
