#pragma once
// The Windows 98/Me configuration manager: a tree of device nodes, each with a device id and
// registry values, and the class branch that holds the drivers' software keys. Values belong to
// the device id, so a node created again finds what an earlier one wrote; they are stored as the
// bytes written (texts are ANSI). Tests build the tree through the kernel.

#include "wdm/Sim.h"

#include <string>

using DEVNODE = PVOID;
using CONFIGRET = ULONG;

constexpr CONFIGRET CR_SUCCESS = 0x00;
constexpr CONFIGRET CR_OUT_OF_MEMORY = 0x02;
constexpr CONFIGRET CR_INVALID_POINTER = 0x03;
constexpr CONFIGRET CR_INVALID_DEVNODE = 0x05;
constexpr CONFIGRET CR_NO_SUCH_DEVNODE = 0x0D;
constexpr CONFIGRET CR_ALREADY_SUCH_DEVNODE = 0x10;
constexpr CONFIGRET CR_FAILURE = 0x13;
constexpr CONFIGRET CR_BUFFER_SMALL = 0x1A;
constexpr CONFIGRET CR_NO_SUCH_VALUE = 0x25;
constexpr CONFIGRET CR_NO_SUCH_REGISTRY_KEY = 0x2E;

constexpr ULONG MAX_DEVICE_ID_LEN = 200;

// The root node when deviceId is null, else the node with that id (any case).
CONFIGRET CM_Locate_DevNode(DEVNODE* node, const char* deviceId, ULONG flags);
CONFIGRET CM_Get_Child(DEVNODE* child, DEVNODE node, ULONG flags);
CONFIGRET CM_Get_Sibling(DEVNODE* sibling, DEVNODE node, ULONG flags);
CONFIGRET CM_Get_Parent(DEVNODE* parent, DEVNODE node, ULONG flags);
// The id with its terminator; CR_BUFFER_SMALL when it does not fit.
CONFIGRET CM_Get_Device_ID(DEVNODE node, char* buffer, ULONG length, ULONG flags);
// A new last child of parent; CR_ALREADY_SUCH_DEVNODE when a node has this id.
CONFIGRET CM_Create_DevNode(DEVNODE* node, const char* deviceId, DEVNODE parent, ULONG flags);
// Length: in, the buffer size; out, the bytes of the value (a text gains a terminator when it was
// stored without one). CR_BUFFER_SMALL with the size needed when it does not fit.
CONFIGRET CM_Read_Registry_Value(DEVNODE node, const char* subKey, const char* valueName, ULONG expectedType,
                                 PVOID buffer, PULONG length, ULONG flags);
CONFIGRET CM_Write_Registry_Value(DEVNODE node, const char* subKey, const char* valueName, ULONG type,
                                  const void* buffer, ULONG length, ULONG flags);
// A value of the driver's software key in the class branch; driverKey is a node's "Driver" value
// ("Ports\0003"). Same length rules as CM_Read_Registry_Value.
CONFIGRET CM_Read_Class_Driver_Value(const char* driverKey, const char* valueName, PVOID buffer, PULONG length);

namespace wdm {

// Harness side of the tree; every call is for tests and the programs that host a driver.
class DevnodeTree {
public:
    static DEVNODE Root();
    // A node under parent; the existing one when the id is taken.
    static DEVNODE Add(DEVNODE parent, const std::string& deviceId);
    static DEVNODE Find(const std::string& deviceId);
    static std::string DeviceId(DEVNODE node);
    static void SetText(DEVNODE node, const std::string& name, const std::string& value);
    static void SetValue(DEVNODE node, const std::string& name, ULONG type, std::vector<UCHAR> bytes);
    // Exactly the bytes written, or null when absent.
    static const RegistryKey::Value* Value(DEVNODE node, const std::string& name);
    // Names of the values a node holds, in the order first written.
    static std::vector<std::string> ValueNames(DEVNODE node);
    // A value of a device id whose node need not exist yet.
    static void SetEnumText(const std::string& deviceId, const std::string& name, const std::string& value);
    static void SetClassText(const std::string& driverKey, const std::string& name, const std::string& value);
};

}  // namespace wdm
