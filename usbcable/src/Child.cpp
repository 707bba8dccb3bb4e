// The child device node that carries the COM port on the Windows 98/Me configuration manager:
// found under the driver's own node, named from "ChildID" or the device's ids, numbered from the
// COM ports in use, and given the values through which the port driver finds the cable.

#include "usbcable/UsbCable.h"
#include "wdm/Cm.h"

#include <cstring>

namespace {

// The two character limits leave out the terminator, so buffers built on them add one; the two
// byte sizes after them include it.
constexpr ULONG kChildIdMaxChars = 256;
constexpr ULONG kDeviceIdMaxChars = 259;
constexpr ULONG kDriverValueBytes = 512;
constexpr ULONG kDescriptionBytes = 257;
constexpr ULONG kChildPoolTag = MakePoolTag("Wdm ");

// A node's value as a zero-terminated pool block (the caller frees it); null when absent.
char* ReadNodeValue(DEVNODE node, const char* name)
{
    ULONG length = 0;
    // Without a buffer this call only asks for the size, so CR_BUFFER_SMALL is an expected answer
    // and not a failure.
    CONFIGRET cr = CM_Read_Registry_Value(node, nullptr, name, REG_SZ, nullptr, &length, 0);
    if (cr != CR_BUFFER_SMALL && cr != CR_SUCCESS)
        return nullptr;
    auto* buffer = static_cast<char*>(ExAllocatePoolWithTag(PagedPool, length + 1, kChildPoolTag));
    if (!buffer)
        return nullptr;
    // Goes in as the capacity and comes back as the bytes read. A count above length is refused
    // because the terminator written at that index would fall outside the length + 1 bytes
    // allocated.
    ULONG got = length;
    if (CM_Read_Registry_Value(node, nullptr, name, REG_SZ, buffer, &got, 0) != CR_SUCCESS || got > length) {
        ExFreePool(buffer);
        return nullptr;
    }
    buffer[got] = 0;
    return buffer;
}

// A node's text that fits in size bytes with its terminator; false when absent or longer.
bool ReadNodeText(DEVNODE node, const char* name, char* buffer, ULONG size)
{
    ULONG length = size;
    // An empty value counts as absent; with length 0 the index length - 1 would wrap around.
    if (CM_Read_Registry_Value(node, nullptr, name, REG_SZ, buffer, &length, 0) != CR_SUCCESS || length == 0)
        return false;
    buffer[length - 1] = 0;
    return true;
}

CONFIGRET WriteNodeText(DEVNODE node, const char* name, const char* text)
{
    return CM_Write_Registry_Value(node, nullptr, name, REG_SZ, text, static_cast<ULONG>(std::strlen(text)), 0);
}

// Depth first: child, else next sibling, else the nearest ancestor's sibling; null at the end.
DEVNODE NextDevnode(DEVNODE node, DEVNODE root)
{
    DEVNODE next = nullptr;
    if (CM_Get_Child(&next, node, 0) == CR_SUCCESS)
        return next;
    // Climbing stops at root, so its siblings and ancestors are not visited. For a root R with
    // children A and B, and C below A, repeated calls give R, A, C, B and then null.
    while (node != root) {
        if (CM_Get_Sibling(&next, node, 0) == CR_SUCCESS)
            return next;
        if (CM_Get_Parent(&node, node, 0) != CR_SUCCESS)
            return nullptr;
    }
    return nullptr;
}

// The order of the tests decides: 0x102 gives MODEM because its middle digit is 0, although its
// last digit is 2, while 0x112 gives PORT before the OBEX test is reached. 0x410 gives OBEX, 0x420
// gives AT, and 0x8FE matches nothing and gives an empty word.
const char* TypeWord(ULONG type)
{
    ULONG kind = (type >> 4) & 0xF;
    if (kind == 0)
        return "MODEM";
    if ((type & 0xF) == 2)
        return "PORT";
    if (kind == 1)
        return "OBEX";
    if (kind == 2)
        return "AT";
    return "";
}

// "ChildID" of the device key, narrowed; characters above 0x7F become 0x80, which no id may hold.
// Returns the length, or -1 when the key cannot be opened; 0 when the value is absent or empty.
LONG ReadChildIdValue(UsbCableExtension* ext, char* out, ULONG outSize)
{
    HANDLE key = nullptr;
    if (!NT_SUCCESS(IoOpenDeviceRegistryKey(ext->PhysicalDeviceObject, PLUGPLAY_REGKEY_DEVICE, KEY_READ, &key)))
        return -1;
    WCHAR wide[kChildIdMaxChars + 1] = {};
    UNICODE_STRING value{0, sizeof wide, wide};
    // The second entry stays zeroed because that is what ends the query table.
    RTL_QUERY_REGISTRY_TABLE table[2] = {};
    table[0].Flags = RTL_QUERY_REGISTRY_DIRECT | RTL_QUERY_REGISTRY_REQUIRED | RTL_QUERY_REGISTRY_TYPECHECK;
    table[0].Name = const_cast<PWSTR>(u"ChildID");
    table[0].EntryContext = &value;
    // The upper bits hold the type the value must have, so a value that is not a string fails the
    // query and is not copied into the string buffer. REG_NONE means there is no default.
    table[0].DefaultType = (REG_SZ << RTL_QUERY_REGISTRY_TYPECHECK_SHIFT) | REG_NONE;
    NTSTATUS status = RtlQueryRegistryValues(RTL_REGISTRY_HANDLE, static_cast<PCWSTR>(key), table, nullptr, nullptr);
    ZwClose(key);
    if (!NT_SUCCESS(status))
        return 0;
    ULONG chars = value.Length / sizeof(WCHAR);
    // A value that does not fit with its terminator is treated like a missing one, and
    // BuildChildHardwareId then makes up an id.
    if (chars >= outSize)
        return 0;
    for (ULONG i = 0; i < chars; ++i)
        out[i] = wide[i] < 0x80 ? static_cast<char>(wide[i]) : static_cast<char>(0x80);
    out[chars] = 0;
    return static_cast<LONG>(chars);
}

// The driver key name of the physical device, narrowed (characters above 0x7F as '?').
char* DriverKeyName(PDEVICE_OBJECT physicalDevice, ULONG* length)
{
    ULONG bytes = 0;
    IoGetDeviceProperty(physicalDevice, DevicePropertyDriverKeyName, 0, nullptr, &bytes);
    // The size covers the terminator, so less than two characters means there is no name to
    // return.
    if (bytes < sizeof(WCHAR) * 2)
        return nullptr;
    auto* wide = static_cast<PWSTR>(ExAllocatePoolWithTag(PagedPool, bytes, kChildPoolTag));
    if (!wide)
        return nullptr;
    char* narrow = nullptr;
    ULONG got = 0;
    if (NT_SUCCESS(IoGetDeviceProperty(physicalDevice, DevicePropertyDriverKeyName, bytes, wide, &got))) {
        ULONG chars = 0;
        while (chars < got / sizeof(WCHAR) && wide[chars])
            ++chars;
        // The caller frees this block. An empty name leaves it null, which callers see as a
        // failure.
        narrow = chars ? static_cast<char*>(ExAllocatePoolWithTag(PagedPool, chars + 1, kChildPoolTag)) : nullptr;
        if (narrow) {
            for (ULONG i = 0; i < chars; ++i)
                narrow[i] = wide[i] < 0x80 ? static_cast<char>(wide[i]) : '?';
            narrow[chars] = 0;
            *length = chars;
        }
    }
    ExFreePool(wide);
    return narrow;
}

// The lowest free number from 3, else the previous one; 0 for none.
ULONG ChooseComNumber(const BOOLEAN used[256], ULONG previous)
{
    // A number remembered from an earlier run wins over the search while it is free, so the port
    // keeps its name; this also allows 1 and 2, which the search skips.
    if (previous >= 1 && previous <= 255 && !used[previous])
        return previous;
    for (ULONG n = 3; n <= 255; ++n) {
        if (!used[n])
            return n;
    }
    // Reached when 3 to 255 are all taken. The previous number is then reused although it is in
    // use, and the 256 that ParseComNumber gives for an overlong number becomes 0.
    return previous <= 255 ? previous : 0;
}

}  // namespace

// The 0x80 that ReadChildIdValue puts in for a wide character lies outside the range, so such an
// id is refused as a whole. The backslash is allowed because generated ids contain one.
bool IsValidChildHardwareId(const char* id, size_t length)
{
    if (length < 1 || length > kChildIdMaxChars)
        return false;
    for (size_t i = 0; i < length; ++i) {
        auto c = static_cast<unsigned char>(id[i]);
        if (c < 0x20 || c > 0x7F || c == ',')
            return false;
    }
    return true;
}

// Returns 0 when there is no COM name with a digit. "COM12" gives 12, "COM7:" gives 7 because
// parsing stops at the first non-digit, "COM300" gives 300 and "COM1000" gives 256. Callers must
// check the range before using the result as an index.
ULONG ParseComNumber(const char* text, size_t length, bool anyCase)
{
    if (length < 4)
        return 0;
    for (size_t i = 0; i < 3; ++i) {
        char c = text[i];
        if (anyCase && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
        if (c != "COM"[i])
            return 0;
    }
    ULONG number = 0;
    size_t digits = 0;
    for (size_t i = 3; i < length && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
        if (digits == 3)
            return 256;  // four digits or more: above every port number
        number = number * 10 + static_cast<ULONG>(text[i] - '0');
    }
    return digits ? number : 0;
}

// Compares only the first driverKeyLength bytes, with case significant. An empty key is refused
// because it would match every node.
bool DriverValueMatches(const char* value, size_t valueLength, const char* driverKey, size_t driverKeyLength)
{
    return driverKeyLength > 0 && valueLength >= driverKeyLength && std::memcmp(value, driverKey, driverKeyLength) == 0;
}

// Walks the whole tree from its root and takes the first node whose "Driver" value matches. The
// node goes into OwnDevnode, which the later steps use as parent of the child and as source of its
// values.
NTSTATUS FindOwnDevnode(UsbCableExtension* ext, const char* driverKey, ULONG driverKeyLength)
{
    DEVNODE root = nullptr;
    if (CM_Locate_DevNode(&root, nullptr, 0) != CR_SUCCESS)
        return STATUS_INSUFFICIENT_RESOURCES;
    char value[kDriverValueBytes];
    for (DEVNODE node = root; node; node = NextDevnode(node, root)) {
        if (ReadNodeText(node, "Driver", value, sizeof value) &&
            DriverValueMatches(value, std::strlen(value), driverKey, driverKeyLength)) {
            ext->OwnDevnode = node;
            return STATUS_SUCCESS;
        }
    }
    return STATUS_INSUFFICIENT_RESOURCES;
}

NTSTATUS BuildChildHardwareId(UsbCableExtension* ext, char* buffer, ULONG bufferLength)
{
    LONG length = ReadChildIdValue(ext, buffer, bufferLength);
    if (length < 0)
        return STATUS_INSUFFICIENT_RESOURCES;
    // The id is generated only when no usable value was read. Vendor 0x1234, product 0x00AB and
    // type 0x420 give an id that ends in "Vid_1234&Pid_00ab&AT".
    if (length == 0) {
        if (!ext->DeviceDescriptor)
            return STATUS_INSUFFICIENT_RESOURCES;
        if (!NT_SUCCESS(RtlStringCchPrintfA(buffer, bufferLength, "BRNPORT\\Vid_%04x&Pid_%04x&%s",
                                            ext->DeviceDescriptor->idVendor, ext->DeviceDescriptor->idProduct,
                                            TypeWord(ext->FunctionDeviceType))))
            return STATUS_INSUFFICIENT_RESOURCES;
    }
    // Applies to configured and generated ids alike; a configured id that fails is an error and
    // does not fall back to the generated one.
    return IsValidChildHardwareId(buffer, std::strlen(buffer)) ? STATUS_SUCCESS : STATUS_INSUFFICIENT_RESOURCES;
}

// If the root cannot be located the table stays all free. Names that are not COM ports parse as 0
// and mark entry 0, which ChooseComNumber does not consider.
void CollectUsedComPorts(BOOLEAN used[256])
{
    std::memset(used, 0, 256 * sizeof(BOOLEAN));
    DEVNODE root = nullptr;
    if (CM_Locate_DevNode(&root, nullptr, 0) != CR_SUCCESS)
        return;
    for (DEVNODE node = root; node; node = NextDevnode(node, root)) {
        char* name = ReadNodeValue(node, "PortName");
        if (!name)
            continue;
        ULONG number = ParseComNumber(name, std::strlen(name), false);
        if (number < 256)
            used[number] = TRUE;
        ExFreePool(name);
    }
}

// The steps depend on each other: the driver key finds the own node, that node supplies the
// instance part of the child's id, and the created child supplies the remembered port name.
// ChildDevnode and ComNumber must be stored before WriteChildValues, which reads both from the
// extension.
NTSTATUS CreateChildDevnode(UsbCableExtension* ext, PDEVICE_OBJECT physicalDevice)
{
    ULONG keyLength = 0;
    char* driverKey = DriverKeyName(physicalDevice, &keyLength);
    ext->OwnDevnode = nullptr;
    if (!driverKey)
        return STATUS_INSUFFICIENT_RESOURCES;
    NTSTATUS status = FindOwnDevnode(ext, driverKey, keyLength);
    ExFreePool(driverKey);
    if (!NT_SUCCESS(status))
        return status;

    char hardwareId[kChildIdMaxChars + 1];
    status = BuildChildHardwareId(ext, hardwareId, sizeof hardwareId);
    if (!NT_SUCCESS(status))
        return status;
    char ownId[kDeviceIdMaxChars + 1];
    if (CM_Get_Device_ID(ext->OwnDevnode, ownId, sizeof ownId, 0) != CR_SUCCESS)
        return STATUS_INSUFFICIENT_RESOURCES;
    // Takes the part after the last backslash, so an own id ending in "\5&1A2B" gives the child
    // the instance "5&1A2B". Cables with different instances thus get different child ids.
    const char* instance = std::strrchr(ownId, '\\');
    instance = instance ? instance + 1 : ownId;
    // A longer id would be cut into another device's: no child.
    char childId[kDeviceIdMaxChars + 1];
    if (std::strlen(hardwareId) + 1 + std::strlen(instance) > kDeviceIdMaxChars)
        return STATUS_INSUFFICIENT_RESOURCES;
    RtlStringCchPrintfA(childId, sizeof childId, "%s\\%s", hardwareId, instance);

    BOOLEAN used[256];
    // Done before the child exists, so that its own remembered name is not counted as taken and
    // ChooseComNumber can give it back.
    CollectUsedComPorts(used);
    DEVNODE child = nullptr;
    CONFIGRET cr = CM_Create_DevNode(&child, childId, ext->OwnDevnode, 0);
    if (cr == CR_ALREADY_SUCH_DEVNODE)
        return STATUS_INSUFFICIENT_RESOURCES;
    if (cr != CR_SUCCESS)
        return STATUS_UNSUCCESSFUL;
    ext->ChildDevnode = child;

    ULONG previous = 0;
    if (char* name = ReadNodeValue(child, "PortName")) {
        // Accepts lower case here, unlike the scan of the other nodes.
        previous = ParseComNumber(name, std::strlen(name), true);
        ExFreePool(name);
    }
    ULONG number = ChooseComNumber(used, previous);
    if (number == 0)
        return STATUS_UNSUCCESSFUL;
    ext->ComNumber = number;
    return WriteChildValues(ext);
}

// Only a failure to write "PortName" fails the call. The description, "MyDeviceName" and
// "WdmModule" are written where possible, and their errors are ignored.
NTSTATUS WriteChildValues(UsbCableExtension* ext)
{
    DEVNODE child = ext->ChildDevnode;
    char portName[16];
    RtlStringCchPrintfA(portName, sizeof portName, "COM%u", ext->ComNumber);
    if (WriteNodeText(child, "PortName", portName) != CR_SUCCESS)
        return STATUS_UNSUCCESSFUL;
    WriteDeviceDescription(ext);
    // Stored as raw UTF-16 bytes; Length is in bytes and leaves out any terminator.
    CM_Write_Registry_Value(child, nullptr, "MyDeviceName", REG_BINARY, ext->DeviceName.Buffer, ext->DeviceName.Length,
                            0);
    char driver[kDriverValueBytes];
    if (!ReadNodeText(ext->OwnDevnode, "Driver", driver, sizeof driver))
        return STATUS_SUCCESS;
    char module[kDescriptionBytes];
    ULONG length = sizeof module;
    if (CM_Read_Class_Driver_Value(driver, "NTMPDriver", module, &length) == CR_SUCCESS)
        CM_Write_Registry_Value(child, nullptr, "WdmModule", REG_SZ, module, length, 0);
    return STATUS_SUCCESS;
}

void WriteDeviceDescription(UsbCableExtension* ext)
{
    DEVNODE child = ext->ChildDevnode;
    if (!child)
        return;
    char description[kDescriptionBytes];
    // A description the child already has is kept; otherwise the own node's text is copied to it.
    // If neither can be read, no friendly name is written either.
    if (!ReadNodeText(child, "DeviceDesc", description, sizeof description)) {
        if (!ext->OwnDevnode || !ReadNodeText(ext->OwnDevnode, "DeviceDesc", description, sizeof description))
            return;
        WriteNodeText(child, "DeviceDesc", description);
    }
    // Without a COM number there is no port to name.
    if (ext->portKind == 0x02 || ext->ComNumber == 0)
        return;
    // The extra 16 bytes hold the suffix; " (COM255)" needs nine.
    char friendly[kDescriptionBytes + 16];
    RtlStringCchPrintfA(friendly, sizeof friendly, "%s (COM%u)", description, ext->ComNumber);
    WriteNodeText(child, "FriendlyName", friendly);
}
