// Counted strings, bounded formatting, and the registry with its handle ledger.

#include "KernelImpl.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <string>

using wdm::Kernel;
using wdm::K;
using wdm::Note;
using wdm::Rule;
using wdm::RegistryKey;

namespace {

// Implements counted strings, two bounded printf forms and an in-memory registry behind the
// kernel's registry calls. Keys form a tree owned by their parents or by the per-device maps in
// the kernel state. Opening a key enters a plain pointer to it in the handle ledger under a new
// number; opening a subkey and querying values look the pointer up by that number, and ZwClose
// removes the entry. The open and query calls must run at PASSIVE_LEVEL, and a breach is reported
// as fatal, which throws out of the call.
template <typename Ch>
size_t Length(const Ch* s)
{
    size_t n = 0;
    while (s && s[n])
        ++n;
    return n;
}

// Shared body of the two printf forms; Ch is the output character type.
template <typename Ch>
NTSTATUS Format(Ch* dest, size_t cch, const Ch* format, va_list args)
{
    // Without room for at least the terminator nothing can be written, so the buffer is left
    // untouched.
    if (!dest || cch == 0)
        return STATUS_INVALID_PARAMETER;
    std::basic_string<Ch> out;
    NTSTATUS status = STATUS_SUCCESS;
    for (const Ch* p = format; *p; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        ++p;
        if (*p == '%') {
            out += '%';
            continue;
        }
        bool zero = false;
        // Only a leading zero selects zero padding; further digits form the width. "%05d" with 42
        // gives "00042", "%5d" gives three spaces and 42.
        if (*p == '0') {
            zero = true;
            ++p;
        }
        int width = 0;
        while (*p >= '0' && *p <= '9')
            width = width * 10 + (*p++ - '0');
        char size = 0;
        if (*p == 'w' || *p == 'h') {
            size = static_cast<char>(*p);
            ++p;
        }
        std::basic_string<Ch> field;
        // Picks the argument's character type. In wide output %s and %ws take a wide string, %hs
        // and %S a narrow one; in narrow output %s and %hs take a narrow string, %ws and %S a wide
        // one. A wrong choice would read the argument with the wrong element size.
        bool wide = (sizeof(Ch) == 2) ? (size != 'h' && *p != 'S') : (size == 'w' || *p == 'S');
        switch (*p) {
        case 's':
        case 'S':
            if (wide) {
                const WCHAR* s = va_arg(args, const WCHAR*);
                // A null string prints as nothing.
                for (size_t i = 0; s && s[i]; ++i)
                    field += static_cast<Ch>(s[i]);
            } else {
                const char* s = va_arg(args, const char*);
                // Going through unsigned char keeps bytes above 0x7F from being sign-extended:
                // 0xE9 becomes 0x00E9, not 0xFFE9.
                for (size_t i = 0; s && s[i]; ++i)
                    field += static_cast<Ch>(static_cast<unsigned char>(s[i]));
            }
            break;
        case 'd':
        case 'u':
        case 'x':
        case 'X': {
            char buf[24];
            int v = va_arg(args, int);
            const char* f = *p == 'd' ? "%d" : *p == 'u' ? "%u" : *p == 'x' ? "%x" : "%X";
            std::snprintf(buf, sizeof buf, f, v);
            for (char ch : std::string(buf))
                field += static_cast<Ch>(ch);
            break;
        }
        default:
            // An unsupported conversion, which includes a format ending after the percent sign,
            // discards everything formatted so far and leaves an empty string.
            dest[0] = 0;
            return STATUS_INVALID_PARAMETER;
        }
        while (static_cast<int>(field.size()) < width)
            field.insert(field.begin(), static_cast<Ch>(zero ? '0' : ' '));
        out += field;
    }
    // A text of exactly cch characters is also too long, because the terminator needs a place.
    // With cch 4, "hello" is stored as "hel" and the overflow status returned, so the result stays
    // terminated.
    if (out.size() >= cch) {
        out.resize(cch - 1);
        status = STATUS_BUFFER_OVERFLOW;
    }
    std::copy(out.begin(), out.end(), dest);
    dest[out.size()] = 0;
    return status;
}

RegistryKey* KeyOf(HANDLE h)
{
    auto& handles = K().handles;
    auto it = handles.find(h);
    return it == handles.end() ? nullptr : it->second;
}

// Each open gets a number of its own, even for a key that is already open, and numbers are not
// reused. A second close of the same handle therefore finds no entry instead of closing somebody
// else's.
HANDLE NewHandle(RegistryKey* key)
{
    auto& k = K();
    HANDLE h = reinterpret_cast<HANDLE>(k.nextHandle);
    k.nextHandle += 4;
    k.handles[h] = key;
    return h;
}

}  // namespace

// Copies no characters: the source must outlive the counted string. "abc" gives Length 6 and
// MaximumLength 8, the terminator counting only in the latter; a null source gives zero for both.
void RtlInitUnicodeString(PUNICODE_STRING dest, PCWSTR source)
{
    size_t n = Length(source) * sizeof(WCHAR);
    dest->Buffer = const_cast<PWCH>(source);
    dest->Length = static_cast<USHORT>(n);
    dest->MaximumLength = static_cast<USHORT>(source ? n + sizeof(WCHAR) : 0);
}

NTSTATUS RtlStringCchPrintfW(PWSTR dest, size_t cch, PCWSTR format, ...)
{
    va_list args;
    va_start(args, format);
    NTSTATUS status = Format<WCHAR>(dest, cch, format, args);
    va_end(args);
    return status;
}

NTSTATUS RtlStringCchPrintfA(char* dest, size_t cch, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    NTSTATUS status = Format<char>(dest, cch, format, args);
    va_end(args);
    return status;
}

// --- registry -----------------------------------------------------------------------------------

namespace wdm {

RegistryKey& RegistryKey::SubKey(const std::u16string& name)
{
    if (RegistryKey* k = FindSubKey(name))
        return *k;
    // Keys are held by pointer, so references and handles to existing ones stay valid when the
    // vector grows.
    m_subKeys.emplace_back(name, std::make_unique<RegistryKey>());
    return *m_subKeys.back().second;
}

RegistryKey* RegistryKey::FindSubKey(const std::u16string& name, bool caseInsensitive)
{
    for (auto& [n, k] : m_subKeys) {
        if (caseInsensitive ? EqualsNoCase(n, name) : n == name)
            return k.get();
    }
    return nullptr;
}

void RegistryKey::RemoveSubKey(const std::u16string& name)
{
    std::erase_if(m_subKeys, [&](auto& e) { return EqualsNoCase(e.first, name); });
}

// Replaces rather than adds: names are compared without case, so setting "Foo" after "foo" leaves
// one value, spelled "Foo" and placed last.
void RegistryKey::SetValue(const std::u16string& name, Value value)
{
    RemoveValue(name);
    m_values.emplace_back(name, std::move(value));
}

void RegistryKey::SetDword(const std::u16string& name, ULONG value)
{
    Value v{REG_DWORD, std::vector<UCHAR>(4)};
    std::memcpy(v.data.data(), &value, 4);
    SetValue(name, std::move(v));
}

void RegistryKey::SetString(const std::u16string& name, const std::u16string& value)
{
    // Stores the terminator too: "ab" takes (2 + 1) * 2 = 6 bytes. RtlQueryRegistryValues strips
    // it again.
    Value v{REG_SZ, std::vector<UCHAR>((value.size() + 1) * 2)};
    std::memcpy(v.data.data(), value.c_str(), v.data.size());
    SetValue(name, std::move(v));
}

void RegistryKey::RemoveValue(const std::u16string& name)
{
    std::erase_if(m_values, [&](auto& e) { return EqualsNoCase(e.first, name); });
}

// The pointer goes into the value list, so it holds only until a value is set or removed.
const RegistryKey::Value* RegistryKey::FindValue(const std::u16string& name) const
{
    for (auto& [n, v] : m_values) {
        if (EqualsNoCase(n, name))
            return &v;
    }
    return nullptr;
}

// Creates the key on first use and returns the same one afterwards. Until then DeviceKey yields
// null, and opening the key through IoOpenDeviceRegistryKey reports it as not found.
RegistryKey& Kernel::CreateDeviceKey(PDEVICE_OBJECT pdo)
{
    auto& slot = m_impl->deviceKeys[pdo];
    if (!slot)
        slot = std::make_unique<RegistryKey>();
    return *slot;
}

RegistryKey& Kernel::CreateDriverKey(PDEVICE_OBJECT pdo)
{
    auto& slot = m_impl->driverKeys[pdo];
    if (!slot)
        slot = std::make_unique<RegistryKey>();
    return *slot;
}

RegistryKey* Kernel::DeviceKey(PDEVICE_OBJECT pdo)
{
    auto it = m_impl->deviceKeys.find(pdo);
    return it == m_impl->deviceKeys.end() ? nullptr : it->second.get();
}

RegistryKey* Kernel::DriverKey(PDEVICE_OBJECT pdo)
{
    auto it = m_impl->driverKeys.find(pdo);
    return it == m_impl->driverKeys.end() ? nullptr : it->second.get();
}

}  // namespace wdm

NTSTATUS IoOpenDeviceRegistryKey(PDEVICE_OBJECT device, ULONG keyType, ACCESS_MASK, PHANDLE key)
{
    if (KeGetCurrentIrql() != PASSIVE_LEVEL)
        Kernel::Current().ReportViolation("registry opened above PASSIVE_LEVEL", true);
    Kernel& k = Kernel::Current();
    RegistryKey* found = keyType == PLUGPLAY_REGKEY_DRIVER   ? k.DriverKey(device)
                         : keyType == PLUGPLAY_REGKEY_DEVICE ? k.DeviceKey(device)
                                                             : nullptr;
    if (keyType != PLUGPLAY_REGKEY_DRIVER && keyType != PLUGPLAY_REGKEY_DEVICE)
        return STATUS_INVALID_PARAMETER;
    if (!found)
        return STATUS_OBJECT_NAME_NOT_FOUND;
    *key = NewHandle(found);
    return STATUS_SUCCESS;
}

NTSTATUS ZwOpenKey(PHANDLE key, ACCESS_MASK, POBJECT_ATTRIBUTES attributes)
{
    if (KeGetCurrentIrql() != PASSIVE_LEVEL)
        Kernel::Current().ReportViolation("registry opened above PASSIVE_LEVEL", true);
    if (!attributes || !attributes->ObjectName || !attributes->RootDirectory)
        return STATUS_INVALID_PARAMETER;  // only keys relative to an open key
    RegistryKey* root = KeyOf(attributes->RootDirectory);
    if (!root)
        return STATUS_INVALID_PARAMETER;
    // Length is in bytes and the buffer need not be terminated. The whole name is matched against
    // direct subkeys; a backslash in it is not split into path steps.
    std::u16string name(attributes->ObjectName->Buffer, attributes->ObjectName->Length / sizeof(WCHAR));
    RegistryKey* sub = root->FindSubKey(name, (attributes->Attributes & OBJ_CASE_INSENSITIVE) != 0);
    if (!sub)
        return STATUS_OBJECT_NAME_NOT_FOUND;
    *key = NewHandle(sub);
    return STATUS_SUCCESS;
}

NTSTATUS ZwClose(HANDLE handle)
{
    auto& handles = K().handles;
    auto it = handles.find(handle);
    // The fatal report throws, so the erase below is reached only with a valid entry.
    if (it == handles.end())
        Kernel::Current().ReportViolation("ZwClose of a handle that is not open", true);
    handles.erase(it);
    return STATUS_SUCCESS;
}

NTSTATUS RtlQueryRegistryValues(ULONG relativeTo, PCWSTR path, PRTL_QUERY_REGISTRY_TABLE table, PVOID, PVOID)
{
    if (KeGetCurrentIrql() != PASSIVE_LEVEL)
        Kernel::Current().ReportViolation("registry queried above PASSIVE_LEVEL", true);
    if ((relativeTo & RTL_REGISTRY_HANDLE) == 0)
        return STATUS_INVALID_PARAMETER;
    // With RTL_REGISTRY_HANDLE set, the path argument carries an open handle instead of a string.
    RegistryKey* key = KeyOf(const_cast<PWSTR>(path));
    if (!key)
        return STATUS_INVALID_PARAMETER;
    // The table ends at an entry with neither routine nor name. Entries are handled in order, so
    // results stored before a failing entry stay in the caller's variables.
    for (auto* e = table; e->QueryRoutine || e->Name; ++e) {
        if (!(e->Flags & RTL_QUERY_REGISTRY_DIRECT) || e->QueryRoutine)
            return STATUS_INVALID_PARAMETER;
        const RegistryKey::Value* v = key->FindValue(e->Name);
        if (!v) {
            // A missing optional value leaves the caller's variable as it was, so a default set
            // beforehand survives.
            if (e->Flags & RTL_QUERY_REGISTRY_REQUIRED)
                return STATUS_OBJECT_NAME_NOT_FOUND;
            continue;
        }
        if (e->Flags & RTL_QUERY_REGISTRY_TYPECHECK) {
            // The caller packs the expected type into the upper bits of DefaultType; the shift
            // brings it down for comparison.
            if (v->type != (e->DefaultType >> RTL_QUERY_REGISTRY_TYPECHECK_SHIFT))
                return STATUS_OBJECT_TYPE_MISMATCH;
        } else if (v->type != REG_DWORD) {
            Kernel::Current().ReportViolation(
                "direct registry query without a type check met a value that is not a REG_DWORD", false);
            return STATUS_OBJECT_TYPE_MISMATCH;
        }
        if (v->type == REG_SZ && (e->Flags & RTL_QUERY_REGISTRY_TYPECHECK)) {
            // Into the caller's UNICODE_STRING buffer, without the stored terminator.
            auto* out = static_cast<PUNICODE_STRING>(e->EntryContext);
            // Rounds down to whole characters, then drops the trailing terminators: the 6 bytes
            // stored for "ab" become 4.
            size_t bytes = v->data.size() & ~size_t{1};
            while (bytes >= 2 && v->data[bytes - 2] == 0 && v->data[bytes - 1] == 0)
                bytes -= 2;
            if (!out->Buffer || bytes > out->MaximumLength)
                return STATUS_BUFFER_TOO_SMALL;
            std::memcpy(out->Buffer, v->data.data(), bytes);
            out->Length = static_cast<USHORT>(bytes);
            // The terminator is optional. For "ab" a buffer of 4 bytes succeeds without one, a
            // buffer of 6 gets it, and Length is 4 in both cases.
            if (bytes + 2 <= out->MaximumLength)
                out->Buffer[bytes / 2] = 0;
            continue;
        }
        // A type check may have let another type through; only a value of exactly four bytes may
        // be copied into the caller's ULONG.
        if (v->type != REG_DWORD || v->data.size() != sizeof(ULONG))
            return STATUS_OBJECT_TYPE_MISMATCH;
        std::memcpy(e->EntryContext, v->data.data(), sizeof(ULONG));
    }
    return STATUS_SUCCESS;
}
