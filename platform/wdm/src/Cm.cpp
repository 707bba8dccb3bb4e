// The Windows 98/Me configuration manager over a node tree kept by the kernel.

#include "wdm/Cm.h"

#include "KernelImpl.h"

#include <algorithm>
#include <cstring>

namespace wdm {
namespace {

using CmValues = std::vector<std::pair<std::string, RegistryKey::Value>>;

// Changes A to Z alone, so the result does not depend on a locale. The registry maps are keyed by
// this form, and every lookup must fold its key the same way.
std::string LowerAscii(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; });
    return s;
}

// The root is built on first use and held in the kernel's state, so callers can reach it without
// any set-up step.
CmNode& RootNode()
{
    auto& root = K().cmRoot;
    if (!root) {
        root = std::make_unique<CmNode>();
        root->id = "HTREE\\ROOT\\0";
    }
    return *root;
}

// Searches depth first, testing a node before its children. Just the node's own id is folded here,
// so the caller must pass an id that LowerAscii has already lowered.
CmNode* FindIn(CmNode& node, const std::string& lowerId)
{
    if (LowerAscii(node.id) == lowerId)
        return &node;
    for (auto& c : node.children) {
        if (CmNode* found = FindIn(*c, lowerId))
            return found;
    }
    return nullptr;
}

// Compares addresses and never reads through the wanted pointer, so a stale or made-up handle can
// be tested without touching the memory it names.
bool Contains(CmNode& node, const CmNode* wanted)
{
    if (&node == wanted)
        return true;
    return std::any_of(node.children.begin(), node.children.end(), [&](auto& c) { return Contains(*c, wanted); });
}

// The node behind a handle, or null when it is none of the tree's.
CmNode* NodeOf(DEVNODE handle)
{
    auto* node = static_cast<CmNode*>(handle);
    return node && Contains(RootNode(), node) ? node : nullptr;
}

// The result points into the vector. Appending another value may move the storage, so use the
// pointer before the next SetCmValue on the same list.
RegistryKey::Value* FindCmValue(CmValues& values, const std::string& name)
{
    std::string lower = LowerAscii(name);
    for (auto& [n, v] : values) {
        if (LowerAscii(n) == lower)
            return &v;
    }
    return nullptr;
}

// Overwriting keeps the position and the spelling of the name first written; a write to "Port"
// after "PORT" still lists "PORT".
void SetCmValue(CmValues& values, const std::string& name, RegistryKey::Value value)
{
    if (RegistryKey::Value* v = FindCmValue(values, name))
        *v = std::move(value);
    else
        values.emplace_back(name, std::move(value));
}

// Values are keyed by the lowered id and not by the node's address, so they can exist before the
// node does. Asking for a node without values creates an empty list.
CmValues& ValuesOf(const CmNode& node) { return K().enumValues[LowerAscii(node.id)]; }

// The length is read as the room available and rewritten as the size needed, even when the copy
// fails. A null buffer therefore serves as a size query and ends in CR_BUFFER_SMALL.
CONFIGRET CopyOut(const RegistryKey::Value& v, PVOID buffer, PULONG length)
{
    if (!length)
        return CR_INVALID_POINTER;
    std::vector<UCHAR> data = v.data;
    // Text stored without a terminator gains one in the copy, so a two-byte "AB" reports and needs
    // 3 bytes. The stored value stays as written.
    if (v.type == REG_SZ && (data.empty() || data.back() != 0))
        data.push_back(0);
    ULONG room = *length;
    *length = static_cast<ULONG>(data.size());
    if (!buffer || room < data.size())
        return CR_BUFFER_SMALL;
    std::memcpy(buffer, data.data(), data.size());
    return CR_SUCCESS;
}

void CheckPassive(const char* what)
{
    if (KeGetCurrentIrql() != PASSIVE_LEVEL)
        Rule(std::string(what) + " above PASSIVE_LEVEL");
}

// The selector is 0 for the first child, 2 for the parent, and anything else for the next sibling.
// Null covers both an unknown handle and a missing relative.
CmNode* Relative(DEVNODE node, int which)
{
    CmNode* n = NodeOf(node);
    if (!n)
        return nullptr;
    if (which == 0)
        return n->children.empty() ? nullptr : n->children.front().get();
    if (which == 2)
        return n->parent;
    if (!n->parent)
        return nullptr;
    auto& siblings = n->parent->children;
    // Stopping one short of the end means the last sibling has no successor and falls through to
    // null. Writing i + 1 < size avoids the wrap that size - 1 would have on an empty list.
    for (size_t i = 0; i + 1 < siblings.size(); ++i) {
        if (siblings[i].get() == n)
            return siblings[i + 1].get();
    }
    return nullptr;
}

CONFIGRET GetRelative(DEVNODE* out, DEVNODE node, int which)
{
    CheckPassive("configuration manager walk");
    if (!out)
        return CR_INVALID_POINTER;
    // Checked apart from the walk because Relative gives null in both cases, while callers must
    // tell a bad handle from the end of a list. The output is written on success alone.
    if (!NodeOf(node))
        return CR_INVALID_DEVNODE;
    CmNode* r = Relative(node, which);
    if (!r)
        return CR_NO_SUCH_DEVNODE;
    *out = r;
    return CR_SUCCESS;
}

}  // namespace

DEVNODE DevnodeTree::Root() { return &RootNode(); }

// An id already anywhere in the tree returns its existing node, and the parent argument is then
// not looked at. Otherwise the parent must be a node of this tree.
DEVNODE DevnodeTree::Add(DEVNODE parent, const std::string& deviceId)
{
    if (CmNode* existing = FindIn(RootNode(), LowerAscii(deviceId)))
        return existing;
    CmNode* p = NodeOf(parent);
    if (!p)
        throw std::logic_error("devnode parent is not in the tree");
    auto node = std::make_unique<CmNode>();
    node->id = deviceId;
    node->parent = p;
    p->children.push_back(std::move(node));
    // The parent's list owns the node through a unique_ptr, so this address stays good as a handle
    // when the vector grows.
    return p->children.back().get();
}

DEVNODE DevnodeTree::Find(const std::string& deviceId) { return FindIn(RootNode(), LowerAscii(deviceId)); }

std::string DevnodeTree::DeviceId(DEVNODE node)
{
    CmNode* n = NodeOf(node);
    return n ? n->id : std::string();
}

void DevnodeTree::SetText(DEVNODE node, const std::string& name, const std::string& value)
{
    std::vector<UCHAR> bytes(value.begin(), value.end());
    // The terminator is stored as part of the value, so "USB" is kept as 4 bytes.
    bytes.push_back(0);
    SetValue(node, name, REG_SZ, std::move(bytes));
}

void DevnodeTree::SetValue(DEVNODE node, const std::string& name, ULONG type, std::vector<UCHAR> bytes)
{
    CmNode* n = NodeOf(node);
    if (!n)
        throw std::logic_error("devnode is not in the tree");
    SetCmValue(ValuesOf(*n), name, {type, std::move(bytes)});
}

// Null means either an unknown node or a missing value. The pointer refers to the stored list and
// is subject to the same lifetime as FindCmValue's result.
const RegistryKey::Value* DevnodeTree::Value(DEVNODE node, const std::string& name)
{
    CmNode* n = NodeOf(node);
    return n ? FindCmValue(ValuesOf(*n), name) : nullptr;
}

std::vector<std::string> DevnodeTree::ValueNames(DEVNODE node)
{
    std::vector<std::string> names;
    if (CmNode* n = NodeOf(node)) {
        for (auto& [name, v] : ValuesOf(*n))
            names.push_back(name);
    }
    return names;
}

// Needs no node: it writes under the same lowered id that ValuesOf reads, so a test can fill in
// values before the device is added to the tree.
void DevnodeTree::SetEnumText(const std::string& deviceId, const std::string& name, const std::string& value)
{
    std::vector<UCHAR> bytes(value.begin(), value.end());
    bytes.push_back(0);
    SetCmValue(K().enumValues[LowerAscii(deviceId)], name, {REG_SZ, std::move(bytes)});
}

// Class keys live in their own map, apart from the node values, and are read back through
// CM_Read_Class_Driver_Value.
void DevnodeTree::SetClassText(const std::string& driverKey, const std::string& name, const std::string& value)
{
    std::vector<UCHAR> bytes(value.begin(), value.end());
    bytes.push_back(0);
    SetCmValue(K().classKeys[LowerAscii(driverKey)], name, {REG_SZ, std::move(bytes)});
}

}  // namespace wdm

using wdm::CmNode;

CONFIGRET CM_Locate_DevNode(DEVNODE* node, const char* deviceId, ULONG)
{
    wdm::CheckPassive("CM_Locate_DevNode");
    if (!node)
        return CR_INVALID_POINTER;
    // A null id asks for the root, which is where a walk of the whole tree starts.
    DEVNODE found = deviceId ? wdm::DevnodeTree::Find(deviceId) : wdm::DevnodeTree::Root();
    if (!found)
        return CR_NO_SUCH_DEVNODE;
    *node = found;
    return CR_SUCCESS;
}

CONFIGRET CM_Get_Child(DEVNODE* child, DEVNODE node, ULONG) { return wdm::GetRelative(child, node, 0); }
CONFIGRET CM_Get_Sibling(DEVNODE* sibling, DEVNODE node, ULONG) { return wdm::GetRelative(sibling, node, 1); }
CONFIGRET CM_Get_Parent(DEVNODE* parent, DEVNODE node, ULONG) { return wdm::GetRelative(parent, node, 2); }

CONFIGRET CM_Get_Device_ID(DEVNODE node, char* buffer, ULONG length, ULONG)
{
    wdm::CheckPassive("CM_Get_Device_ID");
    CmNode* n = wdm::NodeOf(node);
    if (!n)
        return CR_INVALID_DEVNODE;
    if (!buffer)
        return CR_INVALID_POINTER;
    // The terminator must fit as well: the 12 characters of the root's id need a length of at
    // least 13.
    if (n->id.size() + 1 > length)
        return CR_BUFFER_SMALL;
    std::memcpy(buffer, n->id.c_str(), n->id.size() + 1);
    return CR_SUCCESS;
}

CONFIGRET CM_Create_DevNode(DEVNODE* node, const char* deviceId, DEVNODE parent, ULONG)
{
    wdm::CheckPassive("CM_Create_DevNode");
    if (!node || !deviceId)
        return CR_INVALID_POINTER;
    if (!wdm::NodeOf(parent))
        return CR_INVALID_DEVNODE;
    // Add would quietly hand back the existing node, so a duplicate has to be refused before it is
    // called. The parent check above likewise keeps Add from throwing.
    if (wdm::DevnodeTree::Find(deviceId))
        return CR_ALREADY_SUCH_DEVNODE;
    *node = wdm::DevnodeTree::Add(parent, deviceId);
    return CR_SUCCESS;
}

CONFIGRET CM_Read_Registry_Value(DEVNODE node, const char* subKey, const char* valueName, ULONG,
                                 PVOID buffer, PULONG length, ULONG)
{
    wdm::CheckPassive("CM_Read_Registry_Value");
    CmNode* n = wdm::NodeOf(node);
    if (!n)
        return CR_INVALID_DEVNODE;
    if (subKey || !valueName)
        return CR_NO_SUCH_REGISTRY_KEY;  // values live on the node itself
    const wdm::RegistryKey::Value* v = wdm::FindCmValue(wdm::ValuesOf(*n), valueName);
    if (!v)
        return CR_NO_SUCH_VALUE;
    return wdm::CopyOut(*v, buffer, length);
}

CONFIGRET CM_Write_Registry_Value(DEVNODE node, const char* subKey, const char* valueName, ULONG type,
                                  const void* buffer, ULONG length, ULONG)
{
    wdm::CheckPassive("CM_Write_Registry_Value");
    CmNode* n = wdm::NodeOf(node);
    if (!n)
        return CR_INVALID_DEVNODE;
    if (subKey || !valueName || (!buffer && length))
        return CR_INVALID_POINTER;
    auto* bytes = static_cast<const UCHAR*>(buffer);
    // The bytes are copied, so the caller may reuse its buffer at once. A null buffer with length
    // 0 passes the check above and stores an empty value.
    wdm::SetCmValue(wdm::ValuesOf(*n), valueName, {type, std::vector<UCHAR>(bytes, bytes + length)});
    return CR_SUCCESS;
}

CONFIGRET CM_Read_Class_Driver_Value(const char* driverKey, const char* valueName, PVOID buffer, PULONG length)
{
    wdm::CheckPassive("CM_Read_Class_Driver_Value");
    if (!driverKey || !valueName)
        return CR_INVALID_POINTER;
    auto& keys = wdm::K().classKeys;
    // Uses find rather than indexing, so an unknown key is reported and not created by the read.
    auto it = keys.find(wdm::LowerAscii(driverKey));
    if (it == keys.end())
        return CR_NO_SUCH_REGISTRY_KEY;
    const wdm::RegistryKey::Value* v = wdm::FindCmValue(it->second, valueName);
    if (!v)
        return CR_NO_SUCH_VALUE;
    return wdm::CopyOut(*v, buffer, length);
}
