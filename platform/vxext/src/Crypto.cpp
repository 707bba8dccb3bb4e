/*
 * Protects archive contents with a password: texts are encrypted one by one, and a keyed check
 * code covers the integers and texts passed through it. A writer calls WritePassword, StartCheck,
 * the write methods, then WriteCheck. A reader calls ReadPassword, Unlock, StartCheck, the read
 * methods in the same order, then ReadCheck. Without a key, texts are stored plain and no check
 * code is written. The object holds the key and the running check state, so one object serves one
 * archive pass at a time.
 */
#include "vxext/Crypto.h"

#include "core/Archive.h"

#include <sodium.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

namespace {

// 1: texts not bound to their place; 2: integers not covered by a check code.
constexpr uint8_t kRecordFormat = 3;
// Format byte, two cost numbers, salt and verifier: 57 bytes in all.
constexpr size_t kRecordSize = 1 + 4 + 4 + 16 + 32;
constexpr char kKdfContext[crypto_kdf_CONTEXTBYTES + 1] = "VxSched1";
// Each id selects a separate subkey of the same master key, so the verifier can be stored in the
// file without disclosing the other two.
constexpr uint64_t kKeyId = 1, kVerifierId = 2, kCheckId = 3;
constexpr size_t kNonce = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr size_t kTag = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr size_t kPlaceSize = 8;

constexpr CCrypto::Cost kInteractiveCost{crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                          uint32_t(crypto_pwhash_MEMLIMIT_INTERACTIVE / 1024)};
CCrypto::Cost g_defaultCost = kInteractiveCost;

inline void PutU32(uint8_t* p, uint32_t v)
{
    // Lowest byte first on every machine: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

inline uint32_t GetU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

std::array<uint8_t, kPlaceSize> PlaceBytes(CipherPlace place)
{
    // These bytes are authenticated but not stored. The reader has to supply the same item and
    // field, otherwise decryption fails.
    std::array<uint8_t, kPlaceSize> ad{};
    PutU32(ad.data(), place.item);
    PutU32(ad.data() + 4, place.field);
    return ad;
}

// A cost read from a file is at most the one records are written with, so a crafted record
// cannot make opening slower than saving.
bool CostInRange(CCrypto::Cost c)
{
    // Taking the larger of the two keeps records made at the interactive cost readable after the
    // default has been lowered.
    const uint32_t maxOps = std::max(kInteractiveCost.opsLimit, g_defaultCost.opsLimit);
    const uint32_t maxMemKiB = std::max(kInteractiveCost.memLimitKiB, g_defaultCost.memLimitKiB);
    // The product needs 64 bits: 4194304 KiB times 1024 is 2^32, which would wrap to 0 in 32 bits.
    return c.opsLimit >= crypto_pwhash_OPSLIMIT_MIN && c.opsLimit <= maxOps
        && uint64_t(c.memLimitKiB) * 1024 >= crypto_pwhash_MEMLIMIT_MIN && c.memLimitKiB <= maxMemKiB;
}

} // namespace

CCrypto::CCrypto()
{
    // sodium_init returns 1 when the library is already running, so only a negative result is a
    // failure.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium cannot start");
}

CCrypto::~CCrypto()
{
    Reset();
}

CCrypto::Cost CCrypto::DefaultCost()
{
    return g_defaultCost;
}

void CCrypto::SetDefaultCost(Cost cost)
{
    g_defaultCost = cost;
}

void CCrypto::Reset()
{
    m_hasRecord = false;
    m_hasKey = false;
    m_checking = false;
    sodium_memzero(m_key.data(), m_key.size());
    sodium_memzero(m_checkKey.data(), m_checkKey.size());
    sodium_memzero(&m_check, sizeof m_check);
    sodium_memzero(m_verifier.data(), m_verifier.size());
    // The password bytes are wiped before clear(), which sets the length but may leave the old
    // characters in the buffer.
    sodium_memzero(m_keyPassword.data(), m_keyPassword.size());
    m_keyPassword.clear();
}

void CCrypto::Update(const void* data, size_t size) const
{
    crypto_auth_hmacsha512256_update(&m_check, static_cast<const uint8_t*>(data), size);
}

void CCrypto::UpdateInt(int32_t v) const
{
    uint8_t b[4];
    PutU32(b, uint32_t(v));
    Update(b, sizeof b);
}

void CCrypto::WriteInt(CArchive& ar, int32_t v) const
{
    AbsorbInt(v);
    ar << v;
}

void CCrypto::ReadInts(CArchive& ar, std::span<int32_t> out) const
{
    // On a little-endian machine the stored bytes equal the memory layout, so the whole block is
    // read and absorbed at once. The code comes out the same as with single integers, because the
    // HMAC depends on the bytes and not on how they are split.
    if constexpr (std::endian::native == std::endian::little) {
        ar.Read(out.data(), out.size_bytes());
        Absorb(out.data(), out.size_bytes());  // the bytes as stored, as AbsorbInt gives them
    } else {
        for (int32_t& v : out)
            v = ReadInt(ar);
    }
}

// Call this after the key is set; without one, checking stays off and WriteCheck and ReadCheck do
// nothing. The version and the password record go in first, so a change to either also breaks the
// code.
void CCrypto::StartCheck(int32_t version) const
{
    m_checking = false;
    if (!m_hasKey)
        return;
    crypto_auth_hmacsha512256_init(&m_check, m_checkKey.data(), m_checkKey.size());
    m_checking = true;
    AbsorbInt(version);
    AbsorbString(m_record);
}

void CCrypto::WriteCheck(CArchive& ar) const
{
    if (!m_checking)
        return;
    std::array<uint8_t, crypto_auth_hmacsha512256_BYTES> code{};
    crypto_auth_hmacsha512256_final(&m_check, code.data());
    // The state is spent after the final call, so checking ends here. The code itself is written
    // directly and is not part of what it covers.
    m_checking = false;
    ar.Write(code.data(), code.size());
}

void CCrypto::ReadCheck(CArchive& ar) const
{
    if (!m_checking)
        return;
    std::array<uint8_t, crypto_auth_hmacsha512256_BYTES> expected{}, stored{};
    crypto_auth_hmacsha512256_final(&m_check, expected.data());
    m_checking = false;
    // Reports a file that ends before the code as damaged, before trying to read past its end.
    if (ar.Remaining() < stored.size())
        ThrowArchiveException(CArchiveException::badSchema, "check code missing");
    ar.Read(stored.data(), stored.size());
    // Compares in constant time, so the duration does not tell how many bytes matched.
    if (sodium_memcmp(expected.data(), stored.data(), stored.size()) != 0)
        ThrowArchiveException(CArchiveException::badSchema, "check code does not match");
}

void CCrypto::WriteString(CArchive& ar, std::string_view s, CipherPlace place) const
{
    if (!m_hasKey) {
        AbsorbString(s);
        ar << s;
        return;
    }
    // The nonce comes first, then the ciphertext, which is as long as the text, then the tag. A
    // text of 5 bytes takes 24 + 5 + 16 = 45.
    std::string out(kNonce + s.size() + kTag, '\0');
    auto* p = reinterpret_cast<uint8_t*>(out.data());
    // A fresh random nonce for each text means that equal texts do not give equal bytes, and that
    // no nonce has to be tracked across saves.
    randombytes_buf(p, kNonce);
    const auto ad = PlaceBytes(place);
    crypto_aead_xchacha20poly1305_ietf_encrypt(p + kNonce, nullptr, reinterpret_cast<const uint8_t*>(s.data()),
                                               s.size(), ad.data(), ad.size(), nullptr, p, m_key.data());
    // The encrypted form is absorbed, not the text, which lets Decrypt feed the same bytes to the
    // check before it decrypts.
    AbsorbString(out);
    ar << out;
}

std::string CCrypto::ReadString(CArchive& ar, CipherPlace place) const
{
    std::string out;
    ReadString(ar, place, out);
    return out;
}

void CCrypto::Decrypt(CArchive& ar, CipherPlace place, std::string& out) const
{
    std::string in = ar.ReadString();
    AbsorbString(in);
    // Keeps the subtraction below from wrapping around. An encrypted empty text has exactly this
    // minimum size.
    if (in.size() < kNonce + kTag)
        ThrowArchiveException(CArchiveException::badSchema, "encrypted text too short");
    const auto* p = reinterpret_cast<const uint8_t*>(in.data());
    out.resize(in.size() - kNonce - kTag);
    const auto ad = PlaceBytes(place);
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<uint8_t*>(out.data()), nullptr, nullptr,
                                                   p + kNonce, in.size() - kNonce, ad.data(), ad.size(), p,
                                                   m_key.data())
        != 0)
        ThrowArchiveException(CArchiveException::badSchema, "encrypted text damaged or moved");
}

bool CCrypto::Derive(const std::string& password, const Salt& salt, Cost cost, Key& key, Key& verifier,
                     Key& checkKey) const
{
    // The slow password hash runs once for the master key. The three subkeys come from it cheaply,
    // and it is wiped afterwards.
    uint8_t master[crypto_kdf_KEYBYTES];
    if (crypto_pwhash(master, sizeof master, password.data(), password.size(), salt.data(), cost.opsLimit,
                      size_t(cost.memLimitKiB) * 1024, crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        return false;  // out of memory
    crypto_kdf_derive_from_key(key.data(), key.size(), kKeyId, kKdfContext, master);
    crypto_kdf_derive_from_key(verifier.data(), verifier.size(), kVerifierId, kKdfContext, master);
    crypto_kdf_derive_from_key(checkKey.data(), checkKey.size(), kCheckId, kKdfContext, master);
    sodium_memzero(master, sizeof master);
    return true;
}

void CCrypto::WritePassword(CArchive& ar, const std::string& password)
{
    // An empty password turns encryption off: the keys are dropped and an empty record is stored,
    // for which ReadPassword returns false.
    if (password.empty()) {
        Reset();
        ar << std::string();
        return;
    }
    // Saving again with the same password reuses key, salt and cost and so skips the slow
    // derivation. A changed default cost takes effect the next time a key is derived.
    if (!m_hasKey || m_keyPassword != password) {
        const Cost cost = g_defaultCost;
        Salt salt;
        randombytes_buf(salt.data(), salt.size());
        Key key, verifier, checkKey;
        if (!Derive(password, salt, cost, key, verifier, checkKey))
            ThrowArchiveException(CArchiveException::genericException, "key derivation failed");
        // The new keys are complete before the old ones are dropped, so a failed derivation throws
        // with the previous state intact.
        Reset();
        m_cost = cost;
        m_salt = salt;
        m_key = key;
        m_verifier = verifier;
        m_checkKey = checkKey;
        m_keyPassword = password;
        m_hasKey = m_hasRecord = true;
        sodium_memzero(key.data(), key.size());
        sodium_memzero(checkKey.data(), checkKey.size());
    }
    std::string rec(kRecordSize, '\0');
    auto* p = reinterpret_cast<uint8_t*>(rec.data());
    p[0] = kRecordFormat;
    PutU32(p + 1, m_cost.opsLimit);
    PutU32(p + 5, m_cost.memLimitKiB);
    // Offset 9 follows the format byte and the two costs, and 25 is 9 plus the 16 salt bytes.
    // ReadPassword uses the same offsets.
    std::memcpy(p + 9, m_salt.data(), m_salt.size());
    std::memcpy(p + 25, m_verifier.data(), m_verifier.size());
    m_record = rec;
    ar << rec;
}

bool CCrypto::ReadPassword(CArchive& ar)
{
    const std::string rec = ar.ReadString();
    // Any earlier key is dropped even when the new record turns out to be invalid. On success the
    // object is still locked until Unlock is called.
    Reset();
    if (rec.empty())
        return false;
    const auto* p = reinterpret_cast<const uint8_t*>(rec.data());
    if (rec.size() != kRecordSize || p[0] != kRecordFormat)
        ThrowArchiveException(CArchiveException::badSchema, "unknown password record");
    const Cost cost{GetU32(p + 1), GetU32(p + 5)};
    if (!CostInRange(cost))
        ThrowArchiveException(CArchiveException::badSchema, "password record cost out of range");
    m_cost = cost;
    std::memcpy(m_salt.data(), p + 9, m_salt.size());
    std::memcpy(m_verifier.data(), p + 25, m_verifier.size());
    m_record = rec;
    m_hasRecord = true;
    return true;
}

bool CCrypto::Unlock(const std::string& password)
{
    if (!m_hasRecord)
        return false;
    Key key, verifier, checkKey;
    if (!Derive(password, m_salt, m_cost, key, verifier, checkKey))
        return false;
    // A wrong password fails here and leaves the record in place, so the caller can try another
    // one.
    const bool ok = sodium_memcmp(verifier.data(), m_verifier.data(), verifier.size()) == 0;
    if (ok) {
        m_key = key;
        m_checkKey = checkKey;
        m_keyPassword = password;
        m_hasKey = true;
    }
    sodium_memzero(key.data(), key.size());
    sodium_memzero(checkKey.data(), checkKey.size());
    sodium_memzero(verifier.data(), verifier.size());
    return ok;
}
